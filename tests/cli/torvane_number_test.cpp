// Runs the built torvane-number as a user would: real files in a temporary folder, standard
// streams through pipes, exit status and messages checked.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    bool appendOutput = false;     // the file at outputPath opened for appending, as >> does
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
        posix_spawn_file_actions_addopen(
            &actions, 1, call.outputPath.c_str(),
            O_WRONLY | O_CREAT | (call.appendOutput ? O_APPEND : O_TRUNC), 0644);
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

// Hostile outputs, inputs and interruptions.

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
        EXPECT_EQ(ReadFile(log), "old\n1. new\r\n") << name;
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"log.txt"});

    // Standard output a pipe, named in each way.
    for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
        const Result r = RunTool(Invocation({"--output", name}, "a\n"));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "1. a\r\n") << name;
    }

    // A FIFO is opened and written like a pipe, and stays a FIFO.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const Result r = RunTool(Invocation({"--output", fifo.string()}, "a\nb\n"));
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, "1. a\r\n2. b\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(TorvaneNumber, OutputNamesOfTheLongestLengthWork)
{
    for (const std::size_t length : {237, 255}) {
        const fs::path output = dir / (std::string(length - 4, 'n') + ".txt");
        WriteFile(output, "old\n");
        const Result r = RunTool(Invocation({"--output", output.string()}, "a\n"));
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_EQ(ReadFile(output), "1. a\r\n") << length;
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

// Waits until found() holds, for at most ten seconds.
bool Eventually(const std::function<bool()>& found)
{
    for (int i = 0; i < 1000; ++i) {
        if (found())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
        const bool writing = Eventually(
            [&] { return c.hideProc ? Entries().size() == 2 : HasFileOpenIn(child.pid, dir); });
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
    EXPECT_NE(r.status, 0) << "stopped by the reader going away";
}

TEST_F(TorvaneNumber, AHugeStandardInputIsNeverHeldWholeInMemory)
{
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
        if (std::string(align) == "left")
            EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak memory in KiB, flat";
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
                         ": No space left on device.\n");
    EXPECT_EQ(r.out, "");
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
        EXPECT_EQ(r.out, "1. a\r\n2. b\r\n") << align;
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
            for (const char* eol : {"crlf", "lf"}) {
                const std::vector<std::string> args = {"--align", "left", "--empty", empty,
                                                       "--eol",   eol,    "--stats"};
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

} // namespace
