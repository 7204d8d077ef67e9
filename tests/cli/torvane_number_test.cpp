// Runs the built torvane-number as a user would: real files in a temporary folder, standard
// streams through pipes, exit status and messages checked.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result
{
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct Invocation
{
    Invocation(std::vector<std::string> arguments, std::string bytes = "")
        : args(std::move(arguments)), input(std::move(bytes))
    {}

    std::vector<std::string> args;
    std::string input;             // fed through a pipe unless inputFd or inputPath is set
    int inputFd = -1;              // standard input taken over as it is (its offset included)
    std::string inputPath;         // standard input opened from this file
    std::string outputPath;        // standard output into this file instead of a pipe
    bool closedOutputPipe = false; // standard output a pipe nobody reads
};

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Starts the tool; feeds and drains its pipes concurrently so that no size of input or output
// can deadlock. onStarted, if given, runs with the read end of standard output before any byte
// is drained.
Result RunTool(const Invocation& call, const std::function<void(int)>& onStarted = {})
{
    // A tool that exits without reading all of its input must not take the test down with it.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    const bool feedInput = call.inputFd < 0 && call.inputPath.empty();
    if ((feedInput && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe: " << errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedInput)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else if (call.inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, call.inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, call.inputPath.c_str(), O_RDONLY, 0);
    if (call.outputPath.empty())
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, call.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> argv = {TORVANE_NUMBER};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // The tool starts with SIGPIPE at its default, as from a shell, not ignored as here.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, TORVANE_NUMBER, &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0) << "cannot start " << TORVANE_NUMBER;

    if (feedInput)
        close(in[0]);
    close(out[1]);
    close(err[1]);
    if (call.closedOutputPipe) {
        close(out[0]);
        out[0] = -1;
    } else if (onStarted) {
        onStarted(out[0]);
    }

    Result result;
    std::size_t fed = 0;
    int inFd = feedInput ? in[1] : -1;
    if (inFd >= 0 && call.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    if (inFd >= 0)
        SetNonBlocking(inFd);
    int outFd = out[0];
    int errFd = err[0];
    char chunk[65536];
    while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (inFd >= 0 && fds[0].revents != 0) {
            const ssize_t n = write(inFd, call.input.data() + fed, call.input.size() - fed);
            if (n > 0)
                fed += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN) // the tool stopped reading
                fed = call.input.size();
            if (fed == call.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        for (const auto& [index, fd, text] :
             {std::tuple{1, &outFd, &result.out}, std::tuple{2, &errFd, &result.err}}) {
            if (*fd >= 0 && fds[index].revents != 0) {
                const ssize_t n = read(*fd, chunk, sizeof chunk);
                if (n > 0) {
                    text->append(chunk, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(*fd);
                    *fd = -1;
                }
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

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

class TorvaneNumber : public testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/torvane-number-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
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
            names.push_back(entry.path().filename().string());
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
        {"defaults: suffix '. ', right alignment, CR LF",
         {},
         mixed,
         "1. a\r\n2. \r\n3.   \r\n4. b\r\n"},
        {"width from the count of lines",
         {"--eol", "lf"},
         Lines(10),
         " 1. x1\n 2. x2\n 3. x3\n 4. x4\n 5. x5\n 6. x6\n 7. x7\n 8. x8\n 9. x9\n10. x10\n"},
        {"left alignment",
         {"--align", "left", "--eol", "lf"},
         Lines(10),
         "1. x1\n2. x2\n3. x3\n4. x4\n5. x5\n6. x6\n7. x7\n8. x8\n9. x9\n10. x10\n"},
        {"prefix and suffix",
         {"--before", "[", "--after", "] "},
         "a\r\nb\r\n",
         "[1] a\r\n[2] b\r\n"},
        {"values after '='", {"--before=(", "--after=)", "--eol=lf"}, "a", "(1)a\n"},
        {"empty suffix", {"--after", "", "--eol", "lf"}, "a", "1a\n"},
        {"a value that starts with a dash", {"--before", "-", "--eol", "lf"}, "a", "-1. a\n"},
        {"skip keeps empty lines unnumbered",
         {"--empty", "skip", "--eol", "lf"},
         mixed,
         "1. a\n\n  \n2. b\n"},
        {"remove drops them, width from all lines",
         {"--empty", "remove", "--eol", "lf"},
         "\n\n\n\n\n\n\n\n\na\n",
         " 1. a\n"},
        {"abbreviated option names",
         {"--emp", "remove", "--al", "left", "--eo", "lf"},
         mixed,
         "1. a\n2. b\n"},
        {"every kind of break, none at the end",
         {"--eol", "lf"},
         "a\r\nb\rc\nd",
         "1. a\n2. b\n3. c\n4. d\n"},
        {"a final break opens no line", {"--eol", "lf"}, "a\r\n\r\n", "1. a\n2. \n"},
        {"empty input, empty output", {}, "", ""},
        {"the last option of a kind wins", {"--eol", "crlf", "--eol", "lf"}, "a", "1. a\n"},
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
    const std::string expected = "1. a\r\n2. b\r\n";
    Invocation fileAsInput({});
    fileAsInput.inputPath = file.string();
    const struct
    {
        const char* name;
        Invocation call;
    } cases[] = {
        {"file named on the command line", Invocation({file.string()})},
        {"standard input from a pipe", Invocation({}, "a\nb\n")},
        {"'-' for standard input", Invocation({"-"}, "a\nb\n")},
        {"standard input that is a file", fileAsInput},
        {"'--' before a file name", Invocation({"--", file.string()})},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.call);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, expected) << c.name;
    }
}

TEST_F(TorvaneNumber, StandardInputIsReadFromWhereItStands)
{
    // A shell that has read part of a file leaves the rest to the next command.
    const fs::path file = dir / "in.txt";
    WriteFile(file, "skipped\nkept\nlast\n");
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    lseek(fd, 8, SEEK_SET);
    Invocation call({"--eol", "lf"});
    call.inputFd = fd;
    const Result r = RunTool(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1. kept\n2. last\n");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 18) << "the input is left at its end, as read() leaves it";
    close(fd);
}

TEST_F(TorvaneNumber, LargeInputsGiveTheSameOutputFromAPipeAndFromAFile)
{
    // Several output buffers and many reads from the pipe; CR LF and lone CR across them.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += i % 7 == 0 ? "\r\n" : i % 11 == 0 ? "  \r" : "line " + std::to_string(i) + "\n";
    const fs::path file = dir / "big.txt";
    WriteFile(file, text);
    const Result fromFile = RunTool(Invocation({"--empty", "skip", file.string()}));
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
        {"UTF-8 mark stays in front",
         {"--eol", "lf"},
         bom + privetUtf8 + "\n",
         bom + "1. " + privetUtf8 + "\n"},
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
        {"UTF-16 LE round trip",
         {},
         le + u16a + u16lf + u16a,
         le + std::string("1\0", 2) + u16dot + u16a + u16cr + u16lf + std::string("2\0", 2) +
             u16dot + u16a + u16cr + u16lf},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "in.txt";
        WriteFile(file, c.input);
        std::vector<std::string> args = c.args;
        args.push_back(file.string());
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
    chmod(output.c_str(), 0640);

    const Result r =
        RunTool(Invocation({"--output", output.string(), "--eol", "lf", input.string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "nothing on standard output";
    EXPECT_EQ(ReadFile(output), "1. a\n2. b\n");
    struct stat st;
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.txt", "out.txt"}));

    const fs::path fresh = dir / "new.txt";
    EXPECT_EQ(
        RunTool(Invocation({"--output=" + fresh.string(), "--eol", "lf", input.string()})).status,
        0);
    EXPECT_EQ(ReadFile(fresh), "1. a\n2. b\n");
}

TEST_F(TorvaneNumber, OutputMayBeTheInputItself)
{
    const fs::path file = dir / "text.txt";
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(file, text);
    const Result r = RunTool(
        Invocation({"--output", file.string(), "--eol", "lf", "--align", "left", file.string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string numbered = ReadFile(file);
    EXPECT_EQ(numbered.substr(0, 20), "1. line 0\n2. line 1\n");
    EXPECT_EQ(numbered.size(),
              text.size() + 50000 * 2 + 9 * 1 + 90 * 2 + 900 * 3 + 9000 * 4 + 40001 * 5);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"text.txt"}));
}

TEST_F(TorvaneNumber, FileErrorsNameTheFile)
{
    const fs::path input = dir / "in.txt";
    WriteFile(input, "a\n");
    fs::create_directory(dir / "folder");
    const std::string missingFolder = (dir / "missing" / "out.txt").string();
    const std::string folder = (dir / "folder").string();
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"missing input",
         {(dir / "nope.txt").string()},
         "Cannot open file " + (dir / "nope.txt").string() + "."},
        {"a folder as input", {folder}, "Cannot open file " + folder + "."},
        {"output into a missing folder",
         {"--output", missingFolder, input.string()},
         "Cannot create file " + missingFolder + "."},
        {"output onto a folder",
         {"--output", folder, input.string()},
         "Cannot create file " + folder + "."},
        {"output onto a full device",
         {"--output", "/dev/full", input.string()},
         "Failed to Save Stream."},
        {"input is checked before output",
         {"--output", missingFolder, "nope.txt"},
         "Cannot open file nope.txt."},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(Invocation(c.args));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "torvane-number: " + c.message + "\n") << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder)) << "a folder in the output's place is left alone";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "in.txt"}));
}

TEST_F(TorvaneNumber, AFailedWriteOfStandardOutputIsAnError)
{
    const std::string text = Lines(100000);
    Invocation full({}, text);
    full.outputPath = "/dev/full";
    const Result onFull = RunTool(full);
    EXPECT_EQ(onFull.status, 1);
    EXPECT_EQ(onFull.err, "torvane-number: Failed to Save Stream.\n");

    // A reader that went away: EPIPE, not a silent death by SIGPIPE.
    const fs::path file = dir / "in.txt";
    WriteFile(file, text);
    Invocation closed({file.string()});
    closed.closedOutputPipe = true;
    const Result onClosedPipe = RunTool(closed);
    EXPECT_EQ(onClosedPipe.status, 1);
    EXPECT_EQ(onClosedPipe.err, "torvane-number: Failed to Save Stream.\n");

    Invocation help({"--help"});
    help.outputPath = "/dev/full";
    EXPECT_EQ(RunTool(help).status, 1);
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
    EXPECT_EQ(r.err, "torvane-number: Failed to Save Stream.\n");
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
    const Result r = RunTool(Invocation({file.string()}), [&file](int out) {
        // Once output flows, the tool has mapped the file; now most of it disappears.
        char first[4096];
        ASSERT_GT(read(out, first, sizeof first), 0);
        ASSERT_EQ(truncate(file.c_str(), 4096), 0);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvane-number: Cannot read file " + file.string() + ".\n");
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
    const Result help = RunTool(Invocation({"--help"}));
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: torvane-number [OPTION]... [FILE]\n", 0), 0u);
    for (const char* option : {"--before", "--after", "--empty", "--align", "--eol", "--output",
                               "--stats", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    const Result version = RunTool(Invocation({"--version", "--no-such-option"}));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "torvane-number (Torvane) 1.0\n");
}

TEST_F(TorvaneNumber, UsageErrorsExitWithTwo)
{
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--e", "lf"}, "option '--e' is ambiguous"},
        {{"--empty", "never"},
         "invalid value 'never' for --empty (expected number, skip or "
         "remove)"},
        {{"--align", "center"}, "invalid value 'center' for --align (expected left or right)"},
        {{"--eol", "cr"}, "invalid value 'cr' for --eol (expected crlf or lf)"},
        {{"--before"}, "option '--before' requires an argument"},
        {{"--stats=yes"}, "option '--stats' doesn't allow an argument"},
        {{"a.txt", "b.txt"}, "extra operand 'b.txt'"},
        {{"--before", "\xFF"}, "the value of --before is not UTF-8 text"},
        {{"--output", ""}, "the value of --output is an empty file name"},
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

} // namespace
