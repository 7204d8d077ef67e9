// Runs the built torvane-number as a user would: real files in a temporary folder, standard
// streams through pipes, exit status and messages checked. The same cases run against the Linux
// program and, under wine, against torvane-number.exe; the few that need one system's features
// are compiled for that system only.

#include "core/Version.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/CiRun.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/ProcessRunner.h"
#if !defined(_WIN32)
#include "tests/support/SystemCallStop.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if defined(_WIN32)
#include "core/os/Console.h"
#include "core/os/WidePath.h"

#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Result = torvane::testing::ProcessResult;
using Invocation = torvane::testing::ProcessRun;

// A name as the program takes it: UTF-8.
std::string Utf8(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The built torvane-number, run as a separate process.
#if defined(_WIN32)
fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

Result RunTool(const Invocation& call)
{
    Result result = torvane::testing::RunProcess(TORVANE_NUMBER, call);
    EXPECT_EQ(result.failure, "");
    return result;
}
#else
// onStarted, if given, runs with the read end of standard output before any byte is drained.
Result RunTool(const Invocation& call, const std::function<void(int)>& onStarted = {})
{
    Result result = torvane::testing::RunProcess(TORVANE_NUMBER, call, onStarted);
    EXPECT_EQ(result.failure, "");
    return result;
}

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
#endif

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// The n lines "x1", "x2", ..., each followed by LF.
std::string Lines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += 'x';
        text += std::to_string(i);
        text += '\n';
    }
    return text;
}

// The break the tool writes after the lines of a text that holds none.
#if defined(_WIN32)
const std::string kSystemBreak = "\r\n";
#else
const std::string kSystemBreak = "\n";
#endif

// A message about a file: the designed sentence, then the system's reason. The reason's words are
// checked where they are known (POSIX); elsewhere only that there is one.
void ExpectFileMessage(const std::string& err, const std::string& sentence,
                       const std::string& posixReason, const std::string& name)
{
    const std::string start = "torvane-number: " + sentence + " ";
#if defined(_WIN32)
    (void)posixReason;
    EXPECT_EQ(err.rfind(start, 0), 0u) << name << ": " << err;
    EXPECT_GT(err.size(), start.size() + 1) << name << ": no reason in " << err;
    EXPECT_EQ(err.back(), '\n') << name;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << name << ": one line: " << err;
#else
    EXPECT_EQ(err, start + posixReason + "\n") << name;
#endif
}

class TorvaneNumber : public testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        dir = fs::temp_directory_path() / ("torvane-number-test-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Every entry of the folder: no temporary file may be left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(Utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(TorvaneNumber, OptionsShapeTheOutput)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    };
    const std::string mixed = "a\n\n  \nb";
    const std::vector<Case> cases = {
        {"defaults: suffix '. ', right alignment, the input's break",
         {},
         mixed,
         "1. a\n2. \n3.   \n4. b\n"},
        {"width from the count of lines",
         {},
         Lines(10),
         " 1. x1\n 2. x2\n 3. x3\n 4. x4\n 5. x5\n 6. x6\n 7. x7\n 8. x8\n 9. x9\n10. x10\n"},
        {"left alignment",
         {"--align", "left"},
         Lines(10),
         "1. x1\n2. x2\n3. x3\n4. x4\n5. x5\n6. x6\n7. x7\n8. x8\n9. x9\n10. x10\n"},
        {"prefix and suffix",
         {"--before", "[", "--after", "] "},
         "a\r\nb\r\n",
         "[1] a\r\n[2] b\r\n"},
        {"values after '='", {"--before=(", "--after=)", "--eol=lf"}, "a", "(1)a\n"},
        {"empty suffix", {"--after", "", "--eol", "lf"}, "a", "1a\n"},
        {"a value that starts with a dash", {"--before", "-", "--eol", "lf"}, "a", "-1. a\n"},
        {"skip keeps empty lines unnumbered", {"--empty", "skip"}, mixed, "1. a\n\n  \n2. b\n"},
        {"remove drops them, width from all lines",
         {"--empty", "remove"},
         "\n\n\n\n\n\n\n\n\na\n",
         " 1. a\n"},
        {"abbreviated option names",
         {"--emp", "remove", "--al", "left", "--eo", "lf"},
         mixed,
         "1. a\n2. b\n"},
        {"every kind of break read, the first one written",
         {},
         "a\r\nb\rc\nd",
         "1. a\r\n2. b\r\n3. c\r\n4. d\r\n"},
        {"a lone CR first: CR written", {}, "a\rb\nc", "1. a\r2. b\r3. c\r"},
        {"forced LF", {"--eol", "lf"}, "a\r\nb\rc", "1. a\n2. b\n3. c\n"},
        {"forced CR LF", {"--eol", "crlf"}, "a\nb", "1. a\r\n2. b\r\n"},
        {"no break in the input: the system's", {}, "a", "1. a" + kSystemBreak},
        {"--eol auto names the default", {"--eol", "lf", "--eol", "auto"}, "a\rb", "1. a\r2. b\r"},
        {"a final break opens no line", {}, "a\r\n\r\n", "1. a\r\n2. \r\n"},
        {"empty input, empty output", {}, "", ""},
        {"the last option of a kind wins", {"--eol", "crlf", "--eol", "lf"}, "a", "1. a\n"},
        {"--start: padded to the largest number",
         {"--start", "98"},
         "a\nb\nc\n",
         " 98. a\n 99. b\n100. c\n"},
        {"--start with left alignment",
         {"--start=98", "--align=left"},
         "a\nb\nc\n",
         "98. a\n99. b\n100. c\n"},
        {"--start 0", {"--start", "0"}, "a\nb\n", "0. a\n1. b\n"},
        {"--start negative: the minus sign counts in the width",
         {"--start", "-10"},
         "a\nb\nc\n",
         "-10. a\n -9. b\n -8. c\n"},
        {"--start with a plus sign", {"--start", "+7"}, "a\n", "7. a\n"},
        {"--start skips empty lines as numbers do",
         {"--start", "9", "--empty", "skip"},
         "a\n\nb\n",
         " 9. a\n\n10. b\n"},
        {"--start at the top of the 64-bit range",
         {"--start", "9223372036854775807"},
         "a\nb\n",
         "9223372036854775807. a\n9223372036854775808. b\n"},
        {"--start at the bottom of the 64-bit range",
         {"--start", "-9223372036854775808", "--align", "left"},
         "a\nb\n",
         "-9223372036854775808. a\n-9223372036854775807. b\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(Invocation(c.args, c.input));
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST_F(TorvaneNumber, ReadsAFileStandardInputOrDash)
{
    const fs::path file = dir / "in.txt";
    WriteFile(file, "a\nb\n");
    const std::string expected = "1. a\n2. b\n";
    Invocation fileAsInput({});
    fileAsInput.inputPath = Utf8(file);
    const struct
    {
        const char* name;
        Invocation call;
    } cases[] = {
        {"file named on the command line", Invocation({Utf8(file)})},
        {"standard input from a pipe", Invocation({}, "a\nb\n")},
        {"'-' for standard input", Invocation({"-"}, "a\nb\n")},
        {"standard input that is a file", fileAsInput},
        {"'--' before a file name", Invocation({"--", Utf8(file)})},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.call);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, expected) << c.name;
    }
}

TEST_F(TorvaneNumber, LargeInputsGiveTheSameOutputFromAPipeAndFromAFile)
{
    // Several output buffers and many reads from the pipe; CR LF and lone CR across them.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += i % 7 == 0 ? "\r\n" : i % 11 == 0 ? "  \r" : "line " + std::to_string(i) + "\n";
    const fs::path file = dir / "big.txt";
    WriteFile(file, text);
    const Result fromFile = RunTool(Invocation({"--empty", "skip", Utf8(file)}));
    const Result fromPipe = RunTool(Invocation({"--empty", "skip"}, text));
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromFile.out, fromPipe.out);
    EXPECT_EQ(fromFile.out.substr(0, 30), "\r\n     1. line 1\r\n     2. line");
}

TEST_F(TorvaneNumber, KeepsTheEncodingOfTheInput)
{
    // "Привет" in Windows-1251 and in UTF-8.
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string privetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string bom = "\xEF\xBB\xBF";
    const std::string le = "\xFF\xFE";
    const std::string be = "\xFE\xFF";
    const std::string u16a = std::string("a\0", 2);
    const std::string u16cr = std::string("\r\0", 2);
    const std::string u16lf = std::string("\n\0", 2);
    const std::string u16dot = std::string(".\0 \0", 4);
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    } cases[] = {
        {"UTF-8 mark stays in front", {}, bom + privetUtf8 + "\n", bom + "1. " + privetUtf8 + "\n"},
        {"UTF-8 with a UTF-8 suffix",
         {"--after", "\xE2\x86\x92", "--eol", "lf"},
         privetUtf8,
         "1\xE2\x86\x92" + privetUtf8 + "\n"},
        {"Windows-1251 kept, prefix converted",
         {"--before", "\xE2\x84\x96", "--eol", "lf"},
         privet1251,
         "\xB9"
         "1. " +
             privet1251 + "\n"},
        {"Windows-1251 turns into UTF-8 for an arrow",
         {"--before", "\xE2\x86\x92", "--eol", "lf"},
         privet1251,
         "\xE2\x86\x92"
         "1. " +
             privetUtf8 + "\n"},
        {"UTF-16 LE round trip, its LF kept",
         {},
         le + u16a + u16lf + u16a,
         le + std::string("1\0", 2) + u16dot + u16a + u16lf + std::string("2\0", 2) + u16dot +
             u16a + u16lf},
        {"UTF-16 LE, CR LF found in code units",
         {},
         le + u16a + u16cr + u16lf + u16a,
         le + std::string("1\0", 2) + u16dot + u16a + u16cr + u16lf + std::string("2\0", 2) +
             u16dot + u16a + u16cr + u16lf},
        // U+0A0D holds the byte of an LF and of a CR, and is no break.
        {"UTF-16 BE, a lone CR after a unit that holds break bytes",
         {},
         be + std::string("\x0A\x0D\0\r\0a", 6),
         be + std::string("\0001\0.\0 \x0A\x0D\0\r\0002\0.\0 \0a\0\r", 20)},
        // One byte too many after the last character: numbered as UTF-16, the byte left last.
        {"UTF-16 LE with a stray final byte",
         {},
         le + u16a + u16cr + u16lf + u16a + u16cr + u16lf + "\n",
         le + std::string("1\0", 2) + u16dot + u16a + u16cr + u16lf + std::string("2\0", 2) +
             u16dot + u16a + u16cr + u16lf + "\n"},
        {"UTF-16 BE with a stray final byte and no final break",
         {},
         be + std::string("\0a\0\r", 4) + "\r",
         be + std::string("\0001\0.\0 \0a\0\r", 10) + "\r"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "in.txt";
        WriteFile(file, c.input);
        std::vector<std::string> args = c.args;
        args.push_back(Utf8(file));
        const Result r = RunTool(Invocation(args));
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
}

TEST_F(TorvaneNumber, OutputReplacesTheFileWhole)
{
    const fs::path input = dir / "in.txt";
    const fs::path output = dir / "out.txt";
    WriteFile(input, "a\nb\n");
    WriteFile(output, "old content that is longer than the new one\n");
#if !defined(_WIN32)
    chmod(output.c_str(), 0640);
#endif

    const Result r = RunTool(Invocation({"--output", Utf8(output), Utf8(input)}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "nothing on standard output";
    EXPECT_EQ(ReadFile(output), "1. a\n2. b\n");
#if !defined(_WIN32)
    struct stat st;
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its permissions";
#endif
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.txt", "out.txt"}));

    const fs::path fresh = dir / "new.txt";
    EXPECT_EQ(RunTool(Invocation({"--output=" + Utf8(fresh), Utf8(input)})).status, 0);
    EXPECT_EQ(ReadFile(fresh), "1. a\n2. b\n");
}

TEST_F(TorvaneNumber, OutputMayBeTheInputItself)
{
    const fs::path file = dir / "text.txt";
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(file, text);
    const Result r = RunTool(Invocation({"--output", Utf8(file), "--align", "left", Utf8(file)}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string numbered = ReadFile(file);
    EXPECT_EQ(numbered.substr(0, 20), "1. line 0\n2. line 1\n");
    EXPECT_EQ(numbered.size(),
              text.size() + 50000 * 2 + 9 * 1 + 90 * 2 + 900 * 3 + 9000 * 4 + 40001 * 5);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"text.txt"}));
}

#if !defined(_WIN32)
// $XDG_STATE_HOME for the length of a case: where a copy goes that the output's folder refuses.
class StateHome
{
public:
    explicit StateHome(const fs::path& folder)
    {
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            before_ = before;
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    ~StateHome()
    {
        if (before_)
            setenv("XDG_STATE_HOME", before_->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;

private:
    std::optional<std::string> before_;
};

// Whether the state folder holds no copy of an output (nor a record of one).
bool HoldsNoCopy(const fs::path& state)
{
    const fs::path backups = state / "Torvane" / "backups";
    return !fs::exists(backups) || fs::is_empty(backups);
}
#endif

// A file that merely has the name of a copy Torvane keeps (NAME.torvane-backup) is the user's:
// no run names it as the earlier content of NAME, changes it, or is stopped by it, whether NAME is
// read, written, or both. On POSIX systems also where NAME is written in place (it has a second
// name) and where the name is a link to another file.
TEST_F(TorvaneNumber, AFileThatMerelyHasACopysNameIsNeverNamedNorTouched)
{
    struct Case
    {
        const char* name;
        bool secondName;
        bool link;
    };
    const std::vector<Case> cases = {
        {"a file of the user's", false, false},
#if !defined(_WIN32)
        {"a file of the user's, the output written in place", true, false},
        {"a link to another file", false, true},
        {"a link to another file, the output written in place", true, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path note = dir / "note.txt";
        const fs::path copyName = dir / "note.txt.torvane-backup";
        WriteFile(note, "my text\n");
        WriteFile(dir / "other.txt", "another file\n");
#if !defined(_WIN32)
        // Where the copy of a write in place goes, the name beside the file being taken.
        const fs::path state = dir / "state";
        fs::create_directory(state);
        const StateHome home(state);
        if (c.secondName) {
            ASSERT_EQ(link(note.c_str(), (dir / "alias.txt").c_str()), 0);
        }
        if (c.link)
            fs::create_symlink("other.txt", copyName);
#endif
        if (!c.link)
            WriteFile(copyName, "mine\n");
        const std::vector<std::string> before = Entries();
        const std::vector<Invocation> runs = {
            Invocation({Utf8(note), "--output", Utf8(note)}),
            Invocation({Utf8(note)}),
            Invocation({"--output", Utf8(note)}, "x\n"),
        };
        for (const Invocation& run : runs) {
            const Result r = RunTool(run);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(ReadFile(note), "1. x\n");
        EXPECT_EQ(ReadFile(copyName), c.link ? "another file\n" : "mine\n");
        EXPECT_EQ(fs::is_symlink(copyName), c.link);
        EXPECT_EQ(ReadFile(dir / "other.txt"), "another file\n");
        EXPECT_EQ(Entries(), before);
#if !defined(_WIN32)
        EXPECT_TRUE(HoldsNoCopy(state));
#endif
    }
}

TEST_F(TorvaneNumber, FileErrorsNameTheFileAndTheReason)
{
    const fs::path input = dir / "in.txt";
    WriteFile(input, "a\n");
    fs::create_directory(dir / "folder");
    const std::string missing = Utf8(dir / "nope.txt");
    const std::string missingFolder = Utf8(dir / "missing" / "out.txt");
    const std::string folder = Utf8(dir / "folder");
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string sentence;
        std::string posixReason;
    } cases[] = {
        {"missing input",
         {missing},
         "Cannot open file " + missing + ".",
         "No such file or directory"},
        {"a folder as input", {folder}, "Cannot open file " + folder + ".", "Is a directory"},
        {"output into a missing folder",
         {"--output", missingFolder, Utf8(input)},
         "Cannot create file " + missingFolder + ".",
         "No such file or directory"},
        {"output onto a folder",
         {"--output", folder, Utf8(input)},
         "Cannot create file " + folder + ".",
         "Is a directory"},
#if !defined(_WIN32)
        {"output onto a full device",
         {"--output", "/dev/full", Utf8(input)},
         "Failed to Save Stream.",
         "No space left on device"},
#endif
        {"input is checked before output",
         {"--output", missingFolder, "nope.txt"},
         "Cannot open file nope.txt.",
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(Invocation(c.args));
        EXPECT_EQ(r.status, 1) << c.name;
        ExpectFileMessage(r.err, c.sentence, c.posixReason, c.name);
        EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder)) << "a folder in the output's place is left alone";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "in.txt"}));
}

TEST_F(TorvaneNumber, AReaderThatStopsEarlyEndsItQuietly)
{
    // As GNU tools end under a shell that ignores SIGPIPE, but with status 0: the reader has all
    // it wanted. Nothing is said, and the counts of an unfinished pass are not reported.
    const std::string text = Lines(200000);
    const fs::path file = dir / "in.txt";
    WriteFile(file, text);
    const struct
    {
        const char* name;
        Invocation call;
        bool closedAtOnce; // otherwise after the first 100 KB, as head -c would
    } cases[] = {
        {"a file numbered into a closed pipe", Invocation({"--stats", Utf8(file)}), true},
        {"standard input numbered into a closed pipe", Invocation({"--stats"}, text), true},
        {"--help into a closed pipe", Invocation({"--help"}), true},
        {"a reader that goes away midway", Invocation({"--stats", Utf8(file)}), false},
        {"a reader of standard input's numbers that goes away midway",
         Invocation({"--stats"}, text), false},
    };
    for (auto c : cases) {
        c.call.closedOutputPipe = c.closedAtOnce;
        c.call.outputWanted = c.closedAtOnce ? 0 : 100000;
        const Result r = RunTool(c.call);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST_F(TorvaneNumber, StatsGoToStandardError)
{
    const struct
    {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    } cases[] = {
        {{"--stats", "--empty", "skip"}, "a\n\nb\n", "Всего строк: 3, из них пронумеровано: 2\n"},
        {{"--stats", "--empty", "remove"}, "a\n\nb\n", "Всего строк: 2, из них пронумеровано: 2\n"},
        {{"--stats", "--start", "-5"}, "a\n", "Всего строк: 1, из них пронумеровано: 1\n"},
        {{"--stats"}, "", "Всего строк: 0, из них пронумеровано: 0\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(Invocation(c.args, c.input));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(TorvaneNumber, HelpAndVersion)
{
    for (const char* option : {"--help", "-h", "--he", "-hV"}) {
        const Result help = RunTool(Invocation({option}));
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.out.rfind("Usage: torvane-number [OPTION]... [FILE]\n", 0), 0u) << option;
        EXPECT_EQ(help.err, "") << option;
    }
    const Result help = RunTool(Invocation({"--help"}));
    for (const char* option :
         {"--before",  "--after",    "--empty",       "--align",    "--start",         "--step",
          "--style",   "--pad",      "--width",       "--renumber", "--eol",           "--output",
          "--stats",   "-h, --help", "-V, --version", "auto",       "CR LF, LF or CR", "minus sign",
          "mmmcmxcix", "-01",        "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version", "--no-such-option"}, {"-V"}, {"-Vh"}}) {
        const Result version = RunTool(Invocation(args));
        EXPECT_EQ(version.status, 0) << args[0];
        // The version is the project's; the licence is named on its own line.
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')),
                  "torvane-number (Torvane) " + std::string(torvane::kVersion))
            << args[0];
        EXPECT_NE(version.out.find("\nCopyright (c) 2026 The Torvane authors\n"), std::string::npos)
            << version.out;
        EXPECT_NE(version.out.find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"),
                  std::string::npos)
            << version.out;
    }
}

TEST_F(TorvaneNumber, UsageErrorsExitWithTwo)
{
    const std::string startRange = " (expected an integer from -9223372036854775808 to "
                                   "9223372036854775807)";
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        {{"--e", "lf"}, "option '--e' is ambiguous"},
        {{"--empty", "never"},
         "invalid value 'never' for --empty (expected number, skip or "
         "remove)"},
        {{"--align", "center"}, "invalid value 'center' for --align (expected left or right)"},
        {{"--eol", "cr"}, "invalid value 'cr' for --eol (expected auto, crlf or lf)"},
        {{"--start", "ten"}, "invalid value 'ten' for --start" + startRange},
        {{"--start", ""}, "invalid value '' for --start" + startRange},
        {{"--start", "1.5"}, "invalid value '1.5' for --start" + startRange},
        {{"--start", "+-1"}, "invalid value '+-1' for --start" + startRange},
        {{"--start", "9223372036854775808"},
         "invalid value '9223372036854775808' for --start" + startRange},
        {{"--start", "-9223372036854775809"},
         "invalid value '-9223372036854775809' for --start" + startRange},
        {{"--before"}, "option '--before' requires an argument"},
        {{"--stats=yes"}, "option '--stats' doesn't allow an argument"},
        {{"a.txt", "b.txt"}, "extra operand 'b.txt'"},
        {{"--output", ""}, "the value of --output is an empty file name"},
        {{"--step", "0"},
         "invalid value '0' for --step (expected a non-zero integer from -9223372036854775808 to "
         "9223372036854775807)"},
        {{"--step", "-9223372036854775809"},
         "invalid value '-9223372036854775809' for --step (expected a non-zero integer from "
         "-9223372036854775808 to 9223372036854775807)"},
        {{"--width", "0"}, "invalid value '0' for --width (expected an integer from 1 to 1000)"},
        {{"--width", "1001"},
         "invalid value '1001' for --width (expected an integer from 1 to 1000)"},
        {{"--pad", "zeros"}, "invalid value 'zeros' for --pad (expected space or zero)"},
        {{"--style", "Roman"},
         "invalid value 'Roman' for --style (expected decimal, roman, ROMAN, alpha or ALPHA)"},
        {{"--renumber=yes"}, "option '--renumber' doesn't allow an argument"},
        {{"--pad", "zero", "--style", "roman"}, "--pad zero goes with --style decimal only"},
        {{"--style", "ALPHA", "--pad", "zero", "--align", "left"},
         "--pad zero goes with --style decimal only"},
        {{"--renumber", "--after", ""},
         "--renumber needs an --after text, to tell where an old number ends"},
        {{"--after", "0)", "--renumber"},
         "--renumber needs an --after text that does not start with a digit, to tell where an old "
         "number ends"},
        {{"--renumber", "--style", "roman", "--after", "x"},
         "--renumber needs an --after text that does not start with a letter of a roman numeral, "
         "to tell where an old number ends"},
        {{"--renumber", "--style", "ALPHA", "--after", "Z"},
         "--renumber needs an --after text that does not start with a letter, to tell where an "
         "old number ends"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(Invocation(c.args, "a\n"));
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, "torvane-number: " + c.message +
                             "\nUsage: torvane-number [OPTION]... [FILE]\n"
                             "Try 'torvane-number --help' for more information.\n");
        EXPECT_EQ(r.out, "") << c.message;
    }
}

// What a run writes: its standard output, or, where a line stops it, its message (exit status 1,
// nothing written).
struct Written
{
    Written(const char* text) : out(text) {}
    std::string out;
    std::string stop;
};

Written StoppedBy(const std::string& message)
{
    Written written("");
    written.stop = "torvane-number: " + message + ".\n";
    return written;
}

TEST_F(TorvaneNumber, NumbersGoByStepStyleWidthAndPadding)
{
    // Four lines, the second empty: every mode numbers them from the same first number, the
    // width taken from all four.
    const std::string text = "a\n\nb\nc\n";
    const std::string above = "above 9223372036854775807, outside the 64-bit range";
    const std::string below = "below -9223372036854775808, outside the 64-bit range";
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        Written numbered; // --empty number
        Written skipped;  // --empty skip
        Written removed;  // --empty remove
    } cases[] = {
        {"a step up",
         {"--step", "3"},
         " 1. a\n 4. \n 7. b\n10. c\n",
         " 1. a\n\n 4. b\n 7. c\n",
         " 1. a\n 4. b\n 7. c\n"},
        {"a step down through zero to -10",
         {"--start", "2", "--step", "-4"},
         "  2. a\n -2. \n -6. b\n-10. c\n",
         "  2. a\n\n -2. b\n -6. c\n",
         "  2. a\n -2. b\n -6. c\n"},
        {"9 to 10",
         {"--start", "8"},
         " 8. a\n 9. \n10. b\n11. c\n",
         " 8. a\n\n 9. b\n10. c\n",
         " 8. a\n 9. b\n10. c\n"},
        {"99 to 100 by a step",
         {"--start", "95", "--step", "3"},
         " 95. a\n 98. \n101. b\n104. c\n",
         " 95. a\n\n 98. b\n101. c\n",
         " 95. a\n 98. b\n101. c\n"},
        {"-9 to -10 counting down",
         {"--start", "-8", "--step", "-1"},
         " -8. a\n -9. \n-10. b\n-11. c\n",
         " -8. a\n\n -9. b\n-10. c\n",
         " -8. a\n -9. b\n-10. c\n"},
        {"zeros behind the minus sign",
         {"--start", "-2", "--pad", "zero"},
         "-2. a\n-1. \n00. b\n01. c\n",
         "-2. a\n\n-1. b\n00. c\n",
         "-2. a\n-1. b\n00. c\n"},
        {"zeros to a least width that counts the sign",
         {"--start", "-1", "--step", "-1", "--pad", "zero", "--width", "4"},
         "-001. a\n-002. \n-003. b\n-004. c\n",
         "-001. a\n\n-002. b\n-003. c\n",
         "-001. a\n-002. b\n-003. c\n"},
        {"a least width wider than needed",
         {"--width", "5"},
         "    1. a\n    2. \n    3. b\n    4. c\n",
         "    1. a\n\n    2. b\n    3. c\n",
         "    1. a\n    2. b\n    3. c\n"},
        {"a least width narrower than needed: the widest number sets the column",
         {"--start", "99999", "--width", "3"},
         " 99999. a\n100000. \n100001. b\n100002. c\n",
         " 99999. a\n\n100000. b\n100001. c\n",
         " 99999. a\n100000. b\n100001. c\n"},
        {"left alignment pads with nothing",
         {"--align", "left", "--pad", "zero", "--width", "4", "--start", "9"},
         "9. a\n10. \n11. b\n12. c\n",
         "9. a\n\n10. b\n11. c\n",
         "9. a\n10. b\n11. c\n"},
        {"roman numerals, the widest in the middle",
         {"--style", "roman", "--start", "6"},
         "  vi. a\n vii. \nviii. b\n  ix. c\n",
         "  vi. a\n\n vii. b\nviii. c\n",
         "  vi. a\n vii. b\nviii. c\n"},
        {"roman numerals up to 3999, the width from those alone",
         {"--style", "ROMAN", "--start", "3997"},
         StoppedBy("Line 4 would be numbered 4000, and roman numerals run from 1 to 3999"),
         " MMMCMXCVII. a\n\nMMMCMXCVIII. b\n  MMMCMXCIX. c\n",
         " MMMCMXCVII. a\nMMMCMXCVIII. b\n  MMMCMXCIX. c\n"},
        {"no roman numeral for 4000",
         {"--style", "roman", "--start", "4000"},
         StoppedBy("Line 1 would be numbered 4000, and roman numerals run from 1 to 3999"),
         StoppedBy("Line 1 would be numbered 4000, and roman numerals run from 1 to 3999"),
         StoppedBy("Line 1 would be numbered 4000, and roman numerals run from 1 to 3999")},
        {"letters from z to aa",
         {"--style", "alpha", "--start", "25"},
         " y. a\n z. \naa. b\nab. c\n",
         " y. a\n\n z. b\naa. c\n",
         " y. a\n z. b\naa. c\n"},
        {"capitals from ZZ to AAA",
         {"--style", "ALPHA", "--start", "701"},
         " ZY. a\n ZZ. \nAAA. b\nAAB. c\n",
         " ZY. a\n\n ZZ. b\nAAA. c\n",
         " ZY. a\n ZZ. b\nAAA. c\n"},
        {"letters down to a and no further",
         {"--style", "alpha", "--start", "3", "--step", "-1"},
         StoppedBy("Line 4 would be numbered 0, and letters number from 1 up"),
         "c. a\n\nb. b\na. c\n",
         "c. a\nb. b\na. c\n"},
        {"a step past the top of the 64-bit range",
         {"--start", "9223372036854775805", "--step", "2"},
         StoppedBy("Line 3 would be numbered " + above),
         StoppedBy("Line 4 would be numbered " + above),
         StoppedBy("Line 4 would be numbered " + above)},
        {"a step past the bottom of the 64-bit range",
         {"--start", "-9223372036854775807", "--step", "-1"},
         StoppedBy("Line 3 would be numbered " + below),
         StoppedBy("Line 4 would be numbered " + below),
         StoppedBy("Line 4 would be numbered " + below)},
        {"a step as large as the range",
         {"--start", "-9223372036854775808", "--step", "9223372036854775807"},
         StoppedBy("Line 4 would be numbered " + above),
         "-9223372036854775808. a\n\n                  -1. b\n 9223372036854775806. c\n",
         "-9223372036854775808. a\n                  -1. b\n 9223372036854775806. c\n"},
        {"counting up by one goes on past the top, as it always has",
         {"--start", "9223372036854775806"},
         "9223372036854775806. a\n9223372036854775807. \n9223372036854775808. b\n"
         "9223372036854775809. c\n",
         "9223372036854775806. a\n\n9223372036854775807. b\n9223372036854775808. c\n",
         "9223372036854775806. a\n9223372036854775807. b\n9223372036854775808. c\n"},
    };
    for (const auto& c : cases) {
        const std::pair<const char*, const Written*> modes[] = {
            {"number", &c.numbered}, {"skip", &c.skipped}, {"remove", &c.removed}};
        for (const auto& [mode, expected] : modes) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--empty", mode});
            const Result r = RunTool(Invocation(args, text));
            const std::string name = std::string(c.name) + ", --empty " + mode;
            EXPECT_EQ(r.status, expected->stop.empty() ? 0 : 1) << name;
            EXPECT_EQ(r.out, expected->out) << name;
            EXPECT_EQ(r.err, expected->stop) << name;
        }
    }
}

TEST_F(TorvaneNumber, ALineThatStopsTheRunLeavesTheOutputFileAsItWas)
{
    const fs::path input = dir / "in.txt";
    const fs::path output = dir / "out.txt";
    WriteFile(input, "1. a\nno label\n");
    WriteFile(output, "old\n");
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--renumber"},
         "Cannot renumber: line 2 does not start with a label such as \"1. \"; nothing was "
         "written"},
        {{"--style", "roman", "--start", "3999"},
         "Line 2 would be numbered 4000, and roman numerals run from 1 to 3999"},
        {{"--step", "2", "--start", "9223372036854775806"},
         "Line 2 would be numbered above 9223372036854775807, outside the 64-bit range"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", Utf8(output), Utf8(input)});
        const Result r = RunTool(Invocation(args));
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, "torvane-number: " + c.message + ".\n");
        EXPECT_EQ(ReadFile(output), "old\n") << c.message;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.txt", "out.txt"})) << c.message;
    }
}

TEST_F(TorvaneNumber, APipeUnderLeftAlignmentStopsAfterTheLinesBeforeTheStop)
{
    // Numbered as it arrives: the lines before the one that stops the run are out already.
    const Result r = RunTool(Invocation(
        {"--align", "left", "--style", "roman", "--start", "3998", "--eol", "lf"}, "a\nb\nc\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "mmmcmxcviii. a\nmmmcmxcix. b\n");
    EXPECT_EQ(r.err,
              "torvane-number: Line 3 would be numbered 4000, and roman numerals run from 1 to "
              "3999.\n");
}

// A text whose lines start in every way a label could be mistaken for: a year, a numeral, a
// letter, a bullet, a count; one empty line among twelve.
const std::string kPlainText = "first\n\n  indented\n1999. was a year\niv. roman-like\n"
                               "b) letter-like\n- bullet\n12 apples\nlast but three\n"
                               "last but two\nlast but one\nlast\n";

TEST_F(TorvaneNumber, RenumberingItsOwnOutputGivesTheSameBytes)
{
    const std::vector<std::vector<std::string>> optionSets = {
        {},
        {"--before", "[", "--after", "] "},
        {"--before", " (", "--after", ") "},
        {"--after", ".\t"},
        {"--style", "roman"},
        {"--style", "ALPHA", "--after", ") "},
        {"--pad", "zero", "--start", "-3"},
        {"--align", "left", "--step", "-2", "--start", "10"},
        {"--step", "25", "--width", "6"},
    };
    for (const auto& options : optionSets) {
        for (const char* mode : {"number", "skip", "remove"}) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {"--empty", mode});
            const Result numbered = RunTool(Invocation(args, kPlainText));
            args.push_back("--renumber");
            // The same bytes, so renumbering them again gives them once more.
            const Result renumbered = RunTool(Invocation(args, numbered.out));
            std::string name = std::string("--empty ") + mode;
            for (const std::string& option : options)
                name += " " + option;
            ASSERT_EQ(numbered.status, 0) << name << ": " << numbered.err;
            EXPECT_EQ(renumbered.status, 0) << name << ": " << renumbered.err;
            EXPECT_EQ(renumbered.out, numbered.out) << name;
        }
    }
}

// A run of the tool on an input, and what it is to write: its output, or its message.
struct RunCase
{
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
};

TEST_F(TorvaneNumber, RenumberingGivesAnEditedListConsecutiveNumbers)
{
    const RunCase cases[] = {
        {"a line added with a copied label",
         {},
         "1. a\n2. b\n2. new\n3. c\n",
         "1. a\n2. b\n3. new\n4. c\n"},
        {"a line removed", {}, "1. a\n3. c\n4. d\n", "1. a\n2. c\n3. d\n"},
        {"a line moved", {}, "1. a\n3. c\n2. b\n", "1. a\n2. c\n3. b\n"},
        {"numbers out of order, repeated, padded, with zeros",
         {},
         " 7. a\n7. b\n  10. c\n007. d\n",
         "1. a\n2. b\n3. c\n4. d\n"},
        {"a list grown past nine lines",
         {},
         "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n9. j\n",
         " 1. a\n 2. b\n 3. c\n 4. d\n 5. e\n 6. f\n 7. g\n 8. h\n 9. i\n10. j\n"},
        {"a numbered empty line that lost its trailing blank",
         {},
         "1. a\n2.\n3. c\n",
         "1. a\n2. \n3. c\n"},
        {"what remains of a line is empty, and skipped",
         {"--empty", "skip"},
         "1. a\n\n2.\n3. c\n",
         "1. a\n\n\n2. c\n"},
        {"what remains of a line is empty, and removed",
         {"--empty", "remove"},
         "1. a\n\n2.\n   \n3. c\n",
         "1. a\n2. c\n"},
        {"removal: the width from the lines that remain",
         {"--empty", "remove"},
         "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n\n",
         "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n"},
        {"a line of the text that looks like a label keeps it",
         {},
         "1. 1999. was a year\n2. iv. and more\n",
         "1. 1999. was a year\n2. iv. and more\n"},
        {"roman numerals",
         {"--style", "roman"},
         "i. a\niii. c\nii. b\n",
         "  i. a\n ii. c\niii. b\n"},
        {"letters in brackets",
         {"--style", "alpha", "--before", "(", "--after", ") "},
         "(a) x\n(c) y\n (b) z\n",
         "(a) x\n(b) y\n(c) z\n"},
        {"CR LF and a byte-order mark kept",
         {},
         "\xEF\xBB\xBF"
         "1. a\r\n3. b\r\n",
         "\xEF\xBB\xBF"
         "1. a\r\n2. b\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--renumber");
        const Result r = RunTool(Invocation(args, c.input));
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
        const Result again = RunTool(Invocation(args, r.out));
        EXPECT_EQ(again.out, r.out) << c.name << ": renumbered again";
    }
}

TEST_F(TorvaneNumber, RenumberingATextThatIsNoListCutsNothing)
{
    const RunCase cases[] = {
        {"a line without a label",
         {},
         "1. a\nb\n3. c\n",
         "line 2 does not start with a label such as \"1. \""},
        {"1999 in a plain text",
         {"--empty", "skip"},
         kPlainText,
         "line 1 does not start with a label such as \"1. \""},
        {"a year in the first line of a plain text",
         {"--empty", "remove"},
         "1999. was a year\nand so on\n",
         "line 2 does not start with a label such as \"1. \""},
        {"an empty line is numbered, so it needs a label",
         {},
         "1. a\n\n2. b\n",
         "line 2 does not start with a label such as \"1. \""},
        {"a label of another style",
         {"--style", "roman", "--before", "<"},
         "<1. a\n",
         "line 1 does not start with a label such as \"<i. \""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--renumber");
        const Result r = RunTool(Invocation(args, c.input));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err,
                  "torvane-number: Cannot renumber: " + c.expected + "; nothing was written.\n")
            << c.name;
    }
}

#if !defined(_WIN32)

// What only a POSIX system has: an inherited offset, /dev/full, a small file system to fill, a
// mapped file cut short, bytes that are no UTF-8 in an argument.

TEST_F(TorvaneNumber, StandardInputIsReadFromWhereItStands)
{
    // A shell that has read part of a file leaves the rest to the next command.
    const fs::path file = dir / "in.txt";
    WriteFile(file, "skipped\nkept\nlast\n");
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    lseek(fd, 8, SEEK_SET);
    Invocation call({});
    call.inputFd = fd;
    const Result r = RunTool(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1. kept\n2. last\n");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 18) << "the input is left at its end, as read() leaves it";
    close(fd);
}

TEST_F(TorvaneNumber, AFailedWriteOfStandardOutputIsAnError)
{
    Invocation full({}, Lines(100000));
    full.outputPath = "/dev/full";
    const Result onFull = RunTool(full);
    EXPECT_EQ(onFull.status, 1);
    EXPECT_EQ(onFull.err, "torvane-number: Failed to Save Stream. No space left on device\n");

    Invocation help({"--help"});
    help.outputPath = "/dev/full";
    const Result helpOnFull = RunTool(help);
    EXPECT_EQ(helpOnFull.status, 1);
    EXPECT_EQ(helpOnFull.err, "torvane-number: Failed to Save Stream. No space left on device\n");
}

TEST_F(TorvaneNumber, AFullDiskLeavesTheOldOutputFile)
{
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    if (mount("none", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (errno " << errno << ")";
    const struct Unmount
    {
        fs::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    const fs::path output = disk / "out.txt";
    WriteFile(output, "the previous result\n");
    const fs::path input = dir / "in.txt";
    WriteFile(input, Lines(50000)); // far more than 64 KiB once numbered

    const Result r = RunTool(Invocation({"--output", output.string(), input.string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvane-number: Failed to Save Stream. No space left on device\n");
    EXPECT_EQ(ReadFile(output), "the previous result\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.txt"}) << "the temporary file is removed";
}

TEST_F(TorvaneNumber, AnInputCutShortWhileReadIsAnError)
{
    const fs::path file = dir / "in.txt";
    WriteFile(file, Lines(1000000)); // several MiB: far more than the tool buffers
    const Result whole = RunTool(Invocation({file.string()}));
    ASSERT_EQ(whole.status, 0);
    std::string out;
    const Result r = RunTool(Invocation({file.string()}), [&file, &out](int pipe) {
        // Once output flows, the tool has mapped the file; now most of it disappears.
        char first[4096];
        const ssize_t n = read(pipe, first, sizeof first);
        ASSERT_GT(n, 0);
        out.assign(first, static_cast<std::size_t>(n));
        ASSERT_EQ(truncate(file.c_str(), 4096 + 100), 0);
    });
    out += r.out;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvane-number: Cannot read file " + file.string() + ".\n");
    // What went out was made of bytes the file held: never the NUL bytes its lost pages read as.
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_LT(out.size(), whole.out.size());
    EXPECT_EQ(whole.out.compare(0, out.size(), out), 0);
}

TEST_F(TorvaneNumber, TextThatIsNotUtf8IsAUsageError)
{
    // Windows hands arguments over as UTF-16, which always converts.
    const Result r = RunTool(Invocation({"--before", "\xFF"}, "a\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("torvane-number: the value of --before is not UTF-8 text\n", 0), 0u);
}

#else

// What only Windows has: names outside the ANSI code page, reached through UTF-16 arguments.

TEST_F(TorvaneNumber, CyrillicNamesAndTextsPassThroughTheCommandLine)
{
    const fs::path input = dir / u8"Текст.txt";
    const fs::path output = dir / u8"Пронумерованный.txt";
    WriteFile(input, "a\r\nb\r\n");
    const std::string numero = "\xE2\x84\x96"; // №, also outside most ANSI code pages
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string file;
    } cases[] = {
        {"input named in Cyrillic", {Utf8(input)}, "1. a\r\n2. b\r\n", ""},
        {"prefix in Cyrillic",
         {"--before", "Стр. " + numero, Utf8(input)},
         "Стр. " + numero + "1. a\r\nСтр. " + numero + "2. b\r\n",
         ""},
        {"output named in Cyrillic",
         {"--output", Utf8(output), Utf8(input)},
         "",
         "1. a\r\n2. b\r\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(Invocation(c.args));
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFile(output), c.file) << c.name;
        }
    }
    const std::string missing = Utf8(dir / u8"Нет такого.txt");
    const Result r = RunTool(Invocation({missing}));
    EXPECT_EQ(r.status, 1);
    ExpectFileMessage(r.err, "Cannot open file " + missing + ".", "", "missing Cyrillic name");
}

// A Windows name may hold a lone surrogate. The name the user gives is the one the program's
// messages name, and the file it reads and writes, never one with U+FFFD in its place.
TEST_F(TorvaneNumber, ALoneSurrogateInANameReachesTheMessageUnchanged)
{
    const std::string folder = torvane::os::Utf8FromWide(dir.wstring());
    for (const std::string& name : {"m\xED\xA0\x80.txt"s, "\xED\xBF\xBF.txt"s}) {
        const Result r = RunTool(Invocation({folder + "\\" + name}));
        EXPECT_EQ(r.status, 1) << name;
        ExpectFileMessage(r.err, "Cannot open file " + folder + "\\" + name + ".", "", name);
    }
}

TEST_F(TorvaneNumber, FilesNamedWithALoneSurrogateAreReadAndWritten)
{
    std::string whyNot;
    if (!torvane::testing::NamesMayHoldLoneSurrogates(dir.wstring(), whyNot))
        GTEST_SKIP() << whyNot;
    const fs::path input = dir / std::wstring{L'i', wchar_t(0xD800), L'.', L't', L'x', L't'};
    const fs::path output = dir / std::wstring{L'o', wchar_t(0xDC00), L'.', L't', L'x', L't'};
    // The program's UTF-8 forms, a lone surrogate in its three-byte form.
    const std::string folder = torvane::os::Utf8FromWide(dir.wstring());
    const std::string inputName = folder + "\\i\xED\xA0\x80.txt";
    const std::string outputName = folder + "\\o\xED\xB0\x80.txt";
    WriteFile(input, "a\r\nb\r\n");
    WriteFile(output, "old\r\n");

    Result r = RunTool(Invocation({inputName}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1. a\r\n2. b\r\n");

    r = RunTool(Invocation({"--output", outputName, inputName}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(output), "1. a\r\n2. b\r\n");
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(names == (std::vector<std::wstring>{input.filename().wstring(),
                                                    output.filename().wstring()}))
        << "the output went to another name";
}

TEST(Console, TextForAPersonReachesAConsoleAsCharacters)
{
    // A console of this process's own (or the one it has), with a fresh screen to read back.
    ::AllocConsole();
    const HANDLE screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleMode(screen, &mode))
        GTEST_SKIP() << "no console to read back here (error " << ::GetLastError()
                     << "; wine without a terminal has none)";
    // Whatever the console's code page, the characters arrive as themselves.
    ::SetConsoleOutputCP(1252);
    const std::string text = "Всего строк: 3, из них пронумеровано: 2";
    EXPECT_FALSE(
        torvane::os::WriteText(reinterpret_cast<torvane::os::NativeFile>(screen), text).failed());
    const std::wstring expected = PathOf(text).wstring();
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(
        screen, shown.data(), static_cast<DWORD>(shown.size()), COORD{0, 0}, &read));
    shown.resize(read);
    EXPECT_TRUE(shown == expected) << "the console shows something else";
    ::CloseHandle(screen);
}

#endif

// Hostile outputs, inputs and interruptions. They are staged with POSIX means (FIFOs, descriptor
// names, signals, mount namespaces, resource limits); the Windows side of the same rules is
// described in docs/windows.md.
#if !defined(_WIN32)

// The output of the same bytes read from a file: what every other way of reading must give.
Result FromFile(const fs::path& dir, const std::string& bytes, std::vector<std::string> args)
{
    const fs::path file = dir / "reference-input.txt";
    WriteFile(file, bytes);
    args.push_back(file.string());
    Result r = RunTool(Invocation(args));
    fs::remove(file);
    return r;
}

// In a child traced under ptrace: runs command (a program and its arguments), its standard error
// going to the file errors, its standard input and output to /dev/null.
[[noreturn]] void ExecTracedTool(const std::vector<std::string>& command,
                                 const fs::path& errors = "/dev/null")
{
    const int quiet = open("/dev/null", O_RDWR);
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(errorFile, 2);
    // A sanitizer build's leak check at the exit traces the process itself, which a process
    // already traced refuses, and would fail the run: it is left out here.
    const std::string sanitizer =
        std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// A file with a second name is written in place. Held at every file-changing system call and
// killed there, as kill -9 or a power loss would catch it, the run leaves one whole version on
// disk: the file old or new, or partly rewritten beside a whole copy of the old content, which
// the next run names.
TEST_F(TorvaneNumber, AnOutputWrittenInPlaceKilledAnywhereLeavesOneWholeVersion)
{
    const fs::path state = dir / "state";
    ASSERT_TRUE(fs::create_directory(state));
    const StateHome home(state);
    const fs::path self = dir / "self.txt";
    const fs::path copy = dir / "self.txt.torvane-backup";
    std::string old;
    for (int line = 0; old.size() < 1500000; ++line)
        old += "old line " + std::to_string(line) + "\n";
    WriteFile(self, old);
    ASSERT_EQ(RunTool(Invocation({Utf8(self), "--output", Utf8(dir / "fresh.txt")})).status, 0);
    const std::string fresh = ReadFile(dir / "fresh.txt");
    fs::remove(dir / "fresh.txt");
    ASSERT_EQ(link(self.c_str(), (dir / "alias.txt").c_str()), 0);

    int tornMoments = 0;
    for (int stop = 1;; ++stop) {
        WriteFile(self, old); // in place: the second name stays
        fs::remove(copy);
        fs::remove(dir / ".self.txt.torvane-record");
        const auto check = [&](const char* when) {
            const std::string now = ReadFile(self);
            const bool copied = fs::exists(copy);
            if (copied) {
                EXPECT_TRUE(ReadFile(copy) == old) << when << stop << ": the copy is not whole";
            }
            if (now == old || now == fresh)
                return;
            ++tornMoments;
            EXPECT_TRUE(copied) << when << stop << ": partly rewritten, and no copy";
        };
        const torvane::testing::StopOutcome outcome = torvane::testing::StopAtFileChange(
            [&] {
                ExecTracedTool({TORVANE_NUMBER, Utf8(self), "--output", Utf8(self)});
            },
            stop, [&] { check("held at call "); });
        ASSERT_EQ(outcome.failure, "");
        if (!outcome.stopped) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_TRUE(ReadFile(self) == fresh);
            break;
        }
        check("killed at call ");
        if (ReadFile(self) != old && ReadFile(self) != fresh) {
            // The next run names the copy (and numbers what it finds).
            const Result next = RunTool(Invocation({"--output", Utf8(self)}, "x\n"));
            EXPECT_EQ(next.err, "torvane-number: An earlier write to " + Utf8(self) +
                                    " did not finish: what the file held before it is kept in " +
                                    Utf8(copy) + ".\n");
        }
        ASSERT_LT(stop, 2000) << "the run never ends";
    }
    EXPECT_GT(tornMoments, 0) << "no moment found the output partly rewritten";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"alias.txt", "self.txt", "state"}));
    EXPECT_TRUE(fs::is_empty(state / "Torvane" / "backups"));
}

// torvane-number with these arguments started as a child held at the stop-th system call of its
// main thread that counts. Its standard error goes to the file err; as, if not empty, is a program
// and its arguments that start it (setpriv, to run it as another user).
std::unique_ptr<torvane::testing::HeldChild> HoldTool(const std::vector<std::string>& arguments,
                                                      const fs::path& err,
                                                      const torvane::testing::CallFilter& counts,
                                                      int stop,
                                                      const std::vector<std::string>& as = {})
{
    std::vector<std::string> command = as;
    command.push_back(TORVANE_NUMBER);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<torvane::testing::HeldChild>(
        [&command, &err] { ExecTracedTool(command, err); }, counts, stop);
}

// The numbered lines "the LABEL line N": a text whose numbering is a few MiB, so that a write in
// place of it goes in several pieces.
std::string LabelledLines(const std::string& label)
{
    std::string text;
    for (int line = 0; line < 150000; ++line)
        text += "the " + label + " line " + std::to_string(line) + "\n";
    return text;
}

// Cases of runs held at system calls: the user's state folder (state), where a copy goes that the
// output's folder does not take, and a folder for the held runs' messages (logs), both in dir.
class HeldRuns : public TorvaneNumber
{
protected:
    void SetUp() override
    {
        TorvaneNumber::SetUp();
        state = dir / "state";
        logs = dir / "logs";
        fs::create_directory(state);
        fs::create_directory(logs);
        home.emplace(state);
    }
    void TearDown() override
    {
        home.reset();
        TorvaneNumber::TearDown();
    }

    fs::path state;
    fs::path logs;
    std::optional<StateHome> home;
};

// Two runs writing one output that has a second name (so that each writes it in place) at the
// same moment take turns: the second, started while the first is half way through, waits for the
// first to end and then writes its whole numbering. Neither mixes its bytes with the other's, and
// neither names the other's copy as left over by an earlier write. Staged at system calls: the
// first run held at its second write over the file's bytes, the second at its second try for its
// turn, so that it has met the first one's.
TEST_F(HeldRuns, TwoRunsWritingOneOutputInPlaceTakeTurns)
{
    const fs::path out = dir / "out";
    WriteFile(dir / "a.txt", LabelledLines("first"));
    WriteFile(dir / "b.txt", LabelledLines("second"));
    ASSERT_EQ(RunTool(Invocation({Utf8(dir / "b.txt"), "--output", Utf8(logs / "b.out")})).status,
              0);
    const std::string second = ReadFile(logs / "b.out");
    WriteFile(out, "old\n");
    ASSERT_EQ(link(out.c_str(), (dir / "out.l").c_str()), 0);

    const auto first = HoldTool({Utf8(dir / "a.txt"), "--output", Utf8(out)}, logs / "a.err",
                                torvane::testing::WritesAtAnOffset, 2);
    ASSERT_TRUE(first->held()) << first->failure();
    const std::string midway = ReadFile(out);
    const auto next = HoldTool({Utf8(dir / "b.txt"), "--output", Utf8(out)}, logs / "b.err",
                               torvane::testing::TriesForALock, 2);
    ASSERT_EQ(next->failure(), "");
    EXPECT_TRUE(next->held()) << "the second run did not wait for its turn";
    EXPECT_TRUE(ReadFile(out) == midway) << "the second run went ahead";

    first->letGo();
    next->letGo();
    EXPECT_EQ(first->wait(), 0);
    EXPECT_EQ(next->wait(), 0);
    EXPECT_TRUE(ReadFile(out) == second) << "the two outputs mixed";
    EXPECT_EQ(ReadFile(logs / "a.err"), "");
    EXPECT_EQ(ReadFile(logs / "b.err"), "");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"a.txt", "b.txt", "logs", "out", "out.l", "state"}));
    EXPECT_TRUE(HoldsNoCopy(state));
}

// A run that does not get its turn at an output written in place within the wait says so and
// changes nothing.
TEST_F(TorvaneNumber, ARunThatGetsNoTurnAtItsOutputSaysSo)
{
    const fs::path out = dir / "out";
    WriteFile(out, "old\n");
    ASSERT_EQ(link(out.c_str(), (dir / "out.l").c_str()), 0);
    // Another write's turn, held for longer than the wait.
    const int turn = open(out.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(turn, 0);
    ASSERT_EQ(flock(turn, LOCK_EX), 0);
    const Result r = RunTool(Invocation({"--output", Utf8(out)}, "new\n"));
    close(turn);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvane-number: Cannot create file " + Utf8(out) +
                         ". Another write to it is still running.\n");
    EXPECT_EQ(ReadFile(out), "old\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out", "out.l"}));
}

// The copy a run killed while it wrote its output in place keeps is named where it really is: in
// the user's state folder where a file of the user's has the name beside the output. It is named
// once the run is gone, never while it still runs; by a run that reads the file and by one that
// writes it, which is not refused. The user's file stays as it was.
TEST_F(HeldRuns, TheCopyOfAKilledRunIsNamedWhereItReallyIsOnceTheRunIsGone)
{
    const fs::path self = dir / "self.txt";
    const std::string old = LabelledLines("old");
    WriteFile(self, old);
    ASSERT_EQ(link(self.c_str(), (dir / "alias.txt").c_str()), 0);
    WriteFile(dir / "self.txt.torvane-backup", "mine\n");

    const auto writer = HoldTool({Utf8(dir / "alias.txt"), "--output", Utf8(self)},
                                 logs / "writer.err", torvane::testing::WritesAtAnOffset, 2);
    ASSERT_TRUE(writer->held()) << writer->failure();
    ASSERT_NE(ReadFile(self), old) << "not partly rewritten";
    const Result whileRunning = RunTool(Invocation({Utf8(self)}));
    EXPECT_EQ(whileRunning.err, "") << "a running write's copy is named as left over";
    writer->kill();

    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(state / "Torvane" / "backups"))
        copies.push_back(Utf8(entry.path().filename()));
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 2u) << "a copy and its record";
    const fs::path copy = state / "Torvane" / "backups" / copies[1];
    EXPECT_TRUE(ReadFile(copy) == old);
    const std::string named = "torvane-number: An earlier write to " + Utf8(self) +
                              " did not finish: what the file held before it is kept in " +
                              Utf8(copy) + ".\n";
    const Result read = RunTool(Invocation({Utf8(self)}));
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, named);
    const Result written = RunTool(Invocation({"--output", Utf8(self)}, "x\n"));
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, named);
    EXPECT_EQ(ReadFile(dir / "alias.txt"), "1. x\n");
    EXPECT_EQ(ReadFile(dir / "self.txt.torvane-backup"), "mine\n");
    EXPECT_EQ(ReadFile(copy), old);
}

// The owner of a file that another user's run was writing in place when it was killed is told of
// the copy, reading the file or writing it, and may read the copy: it has the file's group and
// its rights to read. The folder is open to the file's group; the users are staged by root.
TEST_F(TorvaneNumber, TheOwnerOfAFileAnotherUserWroteIsToldOfTheCopyAndMayReadIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "staging another user's file needs root";
    const std::vector<std::string> asWriter = {"/usr/bin/setpriv", "--reuid=65532", "--regid=65532",
                                               "--groups=65531", "--"};
    const std::vector<std::string> asOwner = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--groups=65531", "--"};
    const fs::path logs = dir / "logs";
    const fs::path shared = dir / "shared";
    fs::create_directory(logs);
    fs::create_directory(shared);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(logs.c_str(), 0777), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, 65531), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    const fs::path theirs = shared / "theirs.txt";
    const std::string old = LabelledLines("old");
    WriteFile(theirs, old);
    WriteFile(dir / "in.txt", LabelledLines("new"));
    ASSERT_EQ(chmod((dir / "in.txt").c_str(), 0644), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65531), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0660), 0);

    const auto writer =
        HoldTool({Utf8(dir / "in.txt"), "--output", Utf8(theirs)}, logs / "writer.err",
                 torvane::testing::WritesAtAnOffset, 2, asWriter);
    ASSERT_TRUE(writer->held()) << writer->failure() << " " << ReadFile(logs / "writer.err");
    writer->kill();
    const fs::path copy = shared / "theirs.txt.torvane-backup";
    ASSERT_TRUE(fs::exists(copy));

    const std::string named = "torvane-number: An earlier write to " + Utf8(theirs) +
                              " did not finish: what the file held before it is kept in " +
                              Utf8(copy) + ".\n";
    // The owner runs the tool over the file, then over the copy, which numbers as the old content.
    const auto runAsOwner = [&](const fs::path& input) {
        std::vector<std::string> command = asOwner;
        command.insert(command.end(), {TORVANE_NUMBER, Utf8(input)});
        return torvane::testing::RunProcess(command[0],
                                            Invocation({command.begin() + 1, command.end()}));
    };
    const Result told = runAsOwner(theirs);
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(told.err, named);
    const Result copied = runAsOwner(copy);
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_TRUE(copied.out == RunTool(Invocation({}, old)).out)
        << "the copy is not the whole old content";
}

TEST_F(TorvaneNumber, OutputsThatAreNoRegularFileAreWrittenInPlace)
{
    const fs::path log = dir / "log.txt";
    // As `echo new | torvane-number --output NAME >> log.txt`: the log keeps what it held.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        WriteFile(log, "old\n");
        Invocation call({"--output", name}, "new\n");
        call.outputPath = log.string();
        call.appendOutput = true;
        const Result r = RunTool(call);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(ReadFile(log), "old\n1. new\n") << name;
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"log.txt"});

    // Standard output a pipe, named in each way.
    for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
        const Result r = RunTool(Invocation({"--output", name}, "a\n"));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "1. a\n") << name;
    }

    // A FIFO is opened and written like a pipe, and stays a FIFO.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const Result r = RunTool(Invocation({"--output", fifo.string()}, "a\nb\n"));
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, "1. a\n2. b\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(TorvaneNumber, OutputNamesOfTheLongestLengthWork)
{
    for (const std::size_t length : {237, 255}) {
        const fs::path output = dir / (std::string(length - 4, 'n') + ".txt");
        WriteFile(output, "old\n");
        const Result r = RunTool(Invocation({"--output", output.string()}, "a\n"));
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_EQ(ReadFile(output), "1. a\n") << length;
        EXPECT_EQ(Entries(), std::vector<std::string>{output.filename().string()});
        fs::remove(output);
    }
}

// A started tool whose standard input the test writes; its standard output and error go to
// /dev/null. hideProc mounts an empty file system over /proc first (in a mount namespace of the
// child's own), where unnamed files cannot be linked in: the writer then names its temporary
// file. Such a child exits with 125 where the system forbids the mount.
struct Child
{
    pid_t pid = -1;
    int input = -1; // the write end of its standard input
};

Child StartTool(const std::vector<std::string>& args, bool hideProc = false)
{
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe: " << errno;
    std::vector<std::string> argv = {TORVANE_NUMBER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(in[0], 0);
        dup2(null, 1);
        dup2(null, 2);
        std::signal(SIGPIPE, SIG_DFL);
        if (hideProc && (unshare(CLONE_NEWNS) != 0 ||
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         mount("none", "/proc", "tmpfs", 0, "size=16k") != 0))
            _exit(125);
        execv(TORVANE_NUMBER, pointers.data());
        _exit(127);
    }
    close(in[0]);
    return {pid, in[1]};
}

int WaitForExit(pid_t pid, rusage* usage = nullptr)
{
    int status = 0;
    rusage ignored;
    while (wait4(pid, &status, 0, usage != nullptr ? usage : &ignored) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until found() holds while the child runs; false once it has ended without. There is no
// time limit, so a busy machine cannot fail the test; a tool that hangs meets the test runner's.
bool WhileRunning(pid_t child, const std::function<bool()>& found)
{
    for (;;) {
        if (found())
            return true;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child)
            return found();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// True when one of the process's descriptors is an open file in folder: the unnamed temporary
// file shows there as "folder/#inode (deleted)".
bool HasFileOpenIn(pid_t pid, const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(folder.string() + "/", 0) == 0)
            return true;
    }
    return false;
}

TEST_F(TorvaneNumber, AnInterruptedOutputLeavesNoTemporaryFile)
{
    const fs::path output = dir / "out.txt";
    std::string lines;
    for (int i = 0; i < 10000; ++i)
        lines += "line\n";
    const struct
    {
        const char* name;
        int signal;
        bool hideProc; // a named temporary file instead of an unnamed one
    } cases[] = {
        {"kill -9 while an unnamed file is written", SIGKILL, false},
        {"Ctrl+C while a named file is written", SIGINT, true},
        {"SIGTERM while a named file is written", SIGTERM, true},
        {"SIGHUP while a named file is written", SIGHUP, true},
    };
    for (const auto& c : cases) {
        WriteFile(output, "the previous result\n");
        // Numbered as it arrives, so the output is being written while the input stays open.
        const Child child = StartTool({"--align", "left", "--output", output.string()}, c.hideProc);
        ASSERT_EQ(write(child.input, lines.data(), lines.size()),
                  static_cast<ssize_t>(lines.size()));
        const bool writing = WhileRunning(child.pid, [&] {
            return c.hideProc ? Entries().size() == 2 : HasFileOpenIn(child.pid, dir);
        });
        kill(child.pid, c.signal);
        const int status = WaitForExit(child.pid);
        close(child.input);
        if (status == 125)
            GTEST_SKIP() << "cannot mount over /proc here";
        ASSERT_TRUE(writing) << c.name << ": the temporary file never showed";
        EXPECT_EQ(status, 128 + c.signal) << c.name;
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"}) << c.name;
        EXPECT_EQ(ReadFile(output), "the previous result\n") << c.name;
    }
}

// The output file keeps what it had besides its content: an access list that lets the user nobody
// write it, so that the group bits of its mode are the list's mask and not the owning group's
// own rights, and an attribute of the user's.
TEST_F(TorvaneNumber, AnOutputFileKeepsItsAccessListAndAttributes)
{
    std::string whyNot;
    const std::unique_ptr<torvane::testing::TempDir> folder =
        torvane::testing::FolderWithAccessLists(whyNot);
    if (!folder)
        TORVANE_SKIP_FOR_WANT_OF(whyNot);
    const std::string input = folder->file("in.txt");
    const std::string output = folder->file("out.txt");
    WriteFile(input, "a\n");
    WriteFile(output, "old\n");
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    ASSERT_EQ(torvane::testing::SetAttribute(output, "system.posix_acl_access",
                                             torvane::testing::AccessListForNobody(0640, 6)),
              0);
    ASSERT_EQ(torvane::testing::SetAttribute(output, "user.origin", "kept"), 0);
    const std::map<std::string, std::string> before = torvane::testing::Attributes(output);
    struct stat st;
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0660u) << "the mode shows the list's mask";

    const Result r = RunTool(Invocation({"--output", output, input}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(output), "1. a\n");
    EXPECT_EQ(torvane::testing::Attributes(output), before);
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(torvane::testing::Entries(folder->path()),
              (std::vector<std::string>{"in.txt", "out.txt"}));
}

// Writes bytes into fd from a thread of its own until the count is reached or the reader is gone.
class Feeder
{
public:
    Feeder(int fd, std::string pattern, std::size_t total)
        : thread_([fd, pattern = std::move(pattern), total] {
              std::string block;
              while (block.size() < (1u << 16))
                  block += pattern;
              for (std::size_t fed = 0; fed < total; fed += block.size()) {
                  if (write(fd, block.data(), block.size()) < 0)
                      break;
              }
              close(fd);
          })
    {}
    ~Feeder() { thread_.join(); }

private:
    std::thread thread_;
};

TEST_F(TorvaneNumber, AnEndlessInputIsNumberedAsItArrivesUnderLeftAlignment)
{
    // As `yes | torvane-number --align left | head -3`: output flows before the input ends.
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    Feeder endless(in[1], "y\n", std::size_t(-1));
    Invocation call({"--align", "left", "--eol", "lf"});
    call.inputFd = in[0];
    std::string firstLines;
    const Result r = RunTool(call, [&firstLines](int out) {
        char chunk[64];
        while (firstLines.size() < 15) {
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0)
                break;
            firstLines.append(chunk, static_cast<std::size_t>(n));
        }
        // The reader goes, as head does; the tool must then stop.
        int null = open("/dev/null", O_RDONLY);
        dup2(null, out);
        close(null);
    });
    close(in[0]);
    EXPECT_EQ(firstLines.substr(0, 15), "1. y\n2. y\n3. y\n");
    // It stops once the reader has gone, quietly and with success, as a reader that stops early
    // has all it wanted.
    EXPECT_EQ(r.status, 0) << "stopped by the reader going away: " << r.err;
    EXPECT_EQ(r.err, "");
}

// A slow writer, as a log followed with tail -f: each line appears while the input is still open,
// also when the first read holds no whole line yet and the line break is the input's own.
TEST_F(TorvaneNumber, LinesOfASlowStreamAppearAsTheyCome)
{
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    // The input stays open until the reader has the lines, with no time limit, so that a busy
    // machine cannot fail the test: a tool that held them back until the end of the input would
    // hang it until the test runner's limit.
    std::atomic<bool> readerDone{false};
    std::thread writer([fd = in[1], &readerDone] {
        (void)!write(fd, "abc", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)!write(fd, "\r\nline2\r\n", 9);
        while (!readerDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fd);
    });
    Invocation call({"--align", "left"});
    call.inputFd = in[0];
    std::string shown;
    const Result r = RunTool(call, [&shown, &readerDone](int out) {
        char chunk[64];
        while (shown.size() < 18) {
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0)
                break;
            shown.append(chunk, static_cast<std::size_t>(n));
        }
        readerDone = true;
    });
    writer.join();
    close(in[0]);
    EXPECT_EQ(shown, "1. abc\r\n2. line2\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(TorvaneNumber, AHugeStandardInputIsNeverHeldWholeInMemory)
{
    if (torvane::testing::kAddressSanitizer)
        GTEST_SKIP() << "a data limit cannot be staged under AddressSanitizer";
    // 160 MB through a pipe under a 96 MB limit of the tool's own data: numbered as it arrives
    // under left alignment, and kept in a temporary file (not in memory) under right alignment.
    const std::size_t total = std::size_t{160} << 20;
    for (const char* align : {"left", "right"}) {
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        Feeder feeder(in[1], "0123456789abcde\n", total);
        const fs::path stats = dir / "stats.txt";
        const pid_t tool = fork();
        if (tool == 0) {
            const rlimit limit{96u << 20, 96u << 20};
            setrlimit(RLIMIT_DATA, &limit);
            dup2(in[0], 0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            const int err = open(stats.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            execl(TORVANE_NUMBER, TORVANE_NUMBER, "--align", align, "--stats", nullptr);
            _exit(127);
        }
        close(in[0]);
        rusage usage{};
        const int status = WaitForExit(tool, &usage);
        EXPECT_EQ(status, 0) << align << ": " << ReadFile(stats);
        const std::string lines = std::to_string(total / 16);
        EXPECT_EQ(ReadFile(stats),
                  "Всего строк: " + lines + ", из них пронумеровано: " + lines + "\n")
            << align;
        if (std::string(align) == "left") {
            EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak memory in KiB, flat";
        }
    }
}

TEST_F(TorvaneNumber, RunningOutOfSpaceForTheInputIsSaidAsSuch)
{
    const fs::path small = dir / "small";
    fs::create_directory(small);
    if (mount("none", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (errno " << errno << ")";
    const struct Unmount
    {
        fs::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{small};
    const char* const previous = getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TMPDIR", small.c_str(), 1);
    const Result r = RunTool(Invocation({"--stats"}, std::string(40u << 20, 'x')));
    if (previous != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvane-number: Cannot keep a copy of the input in " + small.string() +
                         ". No space left on device\n");
    EXPECT_EQ(r.out, "");
}

// No file for the rest of a long stream can be made at all: the reason is the one of the call
// that failed, not one a later call left.
TEST_F(TorvaneNumber, AFolderThatTakesNoCopyOfTheInputIsNamedWithTheReason)
{
    WriteFile(dir / "file", "");
    const struct
    {
        const char* name;
        fs::path folder;
        std::string reason;
    } cases[] = {
        {"a missing folder", dir / "missing", "No such file or directory"},
        {"a file where the folder should be", dir / "file", "Not a directory"},
    };
    const char* const previous = getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    for (const auto& c : cases) {
        setenv("TMPDIR", c.folder.c_str(), 1);
        const Result r = RunTool(Invocation({}, std::string(40u << 20, 'x')));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "torvane-number: Cannot keep a copy of the input in " + c.folder.string() +
                             ". " + c.reason + "\n")
            << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
    if (previous != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(TorvaneNumber, ANonBlockingStandardInputIsWaitedFor)
{
    for (const char* align : {"left", "right"}) {
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        SetNonBlocking(in[0]);
        std::thread late([fd = in[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            (void)!write(fd, "a\n", 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (void)!write(fd, "b\n", 2);
            close(fd);
        });
        Invocation call({"--align", align});
        call.inputFd = in[0];
        const Result r = RunTool(call);
        late.join();
        close(in[0]);
        EXPECT_EQ(r.status, 0) << align << ": " << r.err;
        EXPECT_EQ(r.out, "1. a\n2. b\n") << align;
    }
}

// GNU nl, found on the path as a shell would find it; empty when there is none.
std::string FindNl()
{
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const fs::path candidate = fs::path(rest.substr(0, colon)) / "nl";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return {};
}

TEST_F(TorvaneNumber, WritesWhatNlWritesWithTheSameOptions)
{
    // Where nl has the same option and the numbers fit its width, the bytes agree, but for the
    // lines it leaves unnumbered, which nl fills with blanks as wide as a number and we keep as
    // they are. (Where the numbers do not fit, nl lets the column break and we widen it; nl
    // numbers a line of blanks under -bt; counting by one, it stops past the 64-bit range, where
    // we go on.)
    const std::string nl = FindNl();
    ASSERT_NE(nl, "") << "nl is part of coreutils";
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += i % 9 == 0 ? "\n" : "line " + std::to_string(i) + (i % 4 == 0 ? "\t end\n" : "\n");
    const struct
    {
        std::vector<std::string> ours;
        std::vector<std::string> nls;
    } cases[] = {
        {{"--step", "3", "--start", "5", "--width", "4"}, {"-ba", "-i3", "-v5", "-w4"}},
        {{"--pad", "zero", "--width", "6"}, {"-ba", "-nrz", "-w6"}},
        {{"--step", "-2", "--start", "100", "--pad", "zero", "--width", "5"},
         {"-ba", "-i-2", "-v100", "-nrz", "-w5"}},
        {{"--empty", "skip", "--width", "6"}, {"-bt", "-w6"}},
        {{"--empty", "skip", "--step", "7", "--start", "-20", "--width", "5"},
         {"-bt", "-i7", "-v-20", "-w5"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ours = c.ours;
        ours.insert(ours.end(), {"--eol", "lf"});
        std::vector<std::string> nls = c.nls;
        nls.insert(nls.end(), {"-s", ". ", "-d", ""});
        const Result byNl = torvane::testing::RunProcess(nl, Invocation(nls, text));
        ASSERT_EQ(byNl.status, 0) << byNl.err;
        std::string expected;
        for (std::size_t at = 0; at < byNl.out.size();) {
            const std::size_t end = byNl.out.find('\n', at) + 1;
            const std::string line = byNl.out.substr(at, end - at);
            expected += line.find_first_not_of(' ') + 1 == line.size() ? "\n" : line;
            at = end;
        }
        const Result r = RunTool(Invocation(ours, text));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected) << c.nls[1];
    }
}

TEST_F(TorvaneNumber, AStreamInPiecesGivesWhatTheSameFileGives)
{
    // Pieces arrive apart, so that reads end inside a CR LF, after a CR, inside a blank line and
    // inside a long line.
    const std::vector<std::vector<std::string>> texts = {
        {"a\r", "\nb\r", "c\n", "  ", "\t\n", "\r\n", "end"},
        {"  ", " ", "x", "\n", "\n\n", " \r", "\r", "\n"},
        {"\n", "   ", "\t"},
        {"", ""},
        {std::string(100000, 'x'), std::string(100000, 'y'), "\r", "z"},
        {std::string(100000, ' '), std::string(100000, '\t'), "\n", "q\n"},
    };
    for (const auto& pieces : texts) {
        std::string whole;
        for (const std::string& piece : pieces)
            whole += piece;
        for (const char* empty : {"number", "skip", "remove"}) {
            // "auto" takes the stream's first break, which a read ending in a CR leaves open.
            for (const char* eol : {"crlf", "lf", "auto"}) {
                const std::vector<std::string> args = {
                    "--align", "left", "--empty", empty, "--eol", eol, "--start", "-3", "--stats"};
                int in[2];
                ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
                std::thread feeder([fd = in[1], &pieces] {
                    for (const std::string& piece : pieces) {
                        if (!piece.empty())
                            (void)!write(fd, piece.data(), piece.size());
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    close(fd);
                });
                Invocation call(args);
                call.inputFd = in[0];
                const Result streamed = RunTool(call);
                feeder.join();
                close(in[0]);
                const Result reference = FromFile(dir, whole, args);
                const std::string name = std::string(empty) + "/" + eol + " on " +
                                         std::to_string(whole.size()) + " bytes";
                EXPECT_EQ(streamed.status, 0) << name << ": " << streamed.err;
                EXPECT_EQ(streamed.out, reference.out) << name;
                EXPECT_EQ(streamed.err, reference.err) << name;
            }
        }
    }
}

#endif

} // namespace
