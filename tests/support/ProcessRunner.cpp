/*
 * Runs a program to its end and returns what it wrote and how it ended. Its standard input is a
 * file, an open descriptor (POSIX only) or run.input fed through a pipe; its output goes to a file
 * or is collected, and its error output is always collected. Windows serves the pipes on separate
 * threads and POSIX serves them from one poll loop, so no pipe fills while the other side waits.
 * The program is waited for only after every pipe is done; a start that fails is reported in
 * result.failure.
 */
#include "tests/support/ProcessRunner.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <tuple>

#if defined(_WIN32)
#include "core/os/WidePath.h"

#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace torvane::testing {
namespace {

#if defined(_WIN32)

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& argument)
{
    // An empty argument is quoted too, so that it stays an argument: it becomes two quotation
    // marks.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    // Backslashes are counted, not copied, until it is known whether a quote follows them.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Reads to the end, or until wanted bytes (when not 0) have come.
void ReadAll(HANDLE from, std::string& into, std::size_t wanted = 0)
{
    char chunk[65536];
    DWORD n = 0;
    // Ends when ReadFile fails or reads nothing, as at the end of a pipe or file, or once wanted
    // bytes are in.
    while ((wanted == 0 || into.size() < wanted) &&
           ::ReadFile(from, chunk, sizeof chunk, &n, nullptr) && n != 0)
        into.append(chunk, n);
}

std::string SystemFailure(const char* what)
{
    return std::string(what) + " failed with error " + std::to_string(::GetLastError());
}

#else

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string SystemFailure(const char* what, int error = errno)
{
    return std::string(what) + ": " + std::strerror(error);
}

#endif

} // namespace

#if defined(_WIN32)

ProcessResult RunProcess(const std::string& programPath, const ProcessRun& run)
{
    ProcessResult result;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    HANDLE errRead = nullptr, errWrite = nullptr;
    // A pipe whose parent's end is not inherited.
    const auto pipe = [&inherited, &result](HANDLE& read, HANDLE& write, HANDLE& parentEnd) {
        // A failure is kept in result.failure, which stops the program from being started below.
        if (!::CreatePipe(&read, &write, &inherited, 0))
            result.failure = SystemFailure("CreatePipe");
        else
            ::SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    };
    if (!run.inputPath.empty()) {
        // Opened as inheritable so that the program can take it as its standard input.
        inRead = ::CreateFileW(os::WideFromUtf8(run.inputPath).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr);
    } else {
        pipe(inRead, inWrite, inWrite);
    }
    if (!run.outputPath.empty()) {
        outWrite = ::CreateFileW(os::WideFromUtf8(run.outputPath).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    } else {
        pipe(outRead, outWrite, outRead);
    }
    pipe(errRead, errWrite, errRead);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    std::string path = programPath;
    // A path that starts with / is given the drive Z: in front.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    const std::wstring program = os::WideFromUtf8(path);
    std::wstring commandLine = Quoted(program);
    for (const std::string& argument : run.args)
        commandLine += L" " + Quoted(os::WideFromUtf8(argument));
    PROCESS_INFORMATION process = {};
    bool started = false;
    // Wine once refused a program's start with ERROR_INTERNAL_ERROR in a busy run, where the same
    // program started for every other test: that error is tried again a few times, any other ends
    // the run at once.
    constexpr int kStartAttempts = 4;
    // At most kStartAttempts tries, 250 ms apart; a pipe that failed above leaves the loop
    // untried, and its message stands.
    for (int attempt = 1; result.failure.empty() && !started; ++attempt) {
        started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        const DWORD error = ::GetLastError();
        if (started || error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts)
            break;
        ::Sleep(250);
    }
    if (!started && result.failure.empty())
        result.failure = "cannot start " + programPath + ": " + SystemFailure("CreateProcessW");
    // Closing the parent's copies of the program's ends lets the reads below end when the program
    // exits.
    for (HANDLE childEnd : {inRead, outWrite, errWrite}) {
        if (childEnd != nullptr && childEnd != INVALID_HANDLE_VALUE)
            ::CloseHandle(childEnd);
    }
    // Nothing reads the output then, so the program's writes to it find no reader.
    if (run.closedOutputPipe && outRead != nullptr) {
        ::CloseHandle(outRead);
        outRead = nullptr;
    }

    // Input is fed on its own thread while output and error are read elsewhere, so a program that
    // writes before it has read everything does not wait on a full pipe.
    std::thread feeder([inWrite, &run] {
        if (inWrite == nullptr)
            return;
        std::string_view rest = run.input;
        DWORD n = 0;
        // A program that stops reading early makes the write fail; the rest is dropped.
        while (!rest.empty() &&
               ::WriteFile(inWrite, rest.data(),
                           static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 20)), &n,
                           nullptr))
            rest.remove_prefix(n);
        ::CloseHandle(inWrite);
    });
    std::thread outReader([outRead, &run, &result] {
        if (outRead != nullptr) {
            ReadAll(outRead, result.out, run.outputWanted);
            ::CloseHandle(outRead);
        }
    });
    if (errRead != nullptr) {
        ReadAll(errRead, result.err);
        ::CloseHandle(errRead);
    }
    outReader.join();
    feeder.join();
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    return result;
}

#else

ProcessResult RunProcess(const std::string& program, const ProcessRun& run,
                         const std::function<void(int)>& onStarted)
{
    ProcessResult result;
    // A program that exits without reading all of its input must not take the caller with it.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Input is fed from run.input only when neither a descriptor nor a file is given for it.
    const bool feedInput = run.inputFd < 0 && run.inputPath.empty();
    // O_CLOEXEC keeps every end out of the program, which gets only the copies made on 0, 1 and 2,
    // and out of programs that other threads start meanwhile.
    if ((feedInput && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0) {
        result.failure = SystemFailure("pipe");
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            if (fd >= 0)
                close(fd);
        }
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedInput)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else if (run.inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, run.inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, run.inputPath.c_str(), O_RDONLY, 0);
    if (run.outputPath.empty())
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(
            &actions, 1, run.outputPath.c_str(),
            O_WRONLY | O_CREAT | (run.appendOutput ? O_APPEND : O_TRUNC), 0644);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // The program starts with SIGPIPE at its default, as from a shell, not ignored as here.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The program's ends are closed here, so the reads below see end of file when it exits.
    if (feedInput)
        close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        // posix_spawn returns the error number instead of setting errno.
        result.failure = "cannot start " + program + ": " + SystemFailure("posix_spawn", spawned);
        for (const int fd : {in[1], out[0], err[0]}) {
            if (fd >= 0)
                close(fd);
        }
        return result;
    }
    // No one reads the output then; with SIGPIPE at its default, a program that writes to it is
    // ended by that signal, status 141 below.
    if (run.closedOutputPipe) {
        close(out[0]);
        out[0] = -1;
    } else if (onStarted) {
        // onStarted gets the output pipe's read end before anything has been read from it.
        onStarted(out[0]);
    }

    std::size_t fed = 0;
    int inFd = feedInput ? in[1] : -1;
    // With no input the pipe is closed at once, and the program reads end of file.
    if (inFd >= 0 && run.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    // A write to a full pipe then takes what fits and returns, so the loop goes back to reading
    // output instead of waiting.
    if (inFd >= 0)
        SetNonBlocking(inFd);
    int outFd = out[0];
    int errFd = err[0];
    char chunk[65536];
    while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
        // poll skips an entry whose descriptor is -1 and leaves its revents 0, so a closed pipe
        // keeps its place in the array.
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            result.failure = SystemFailure("poll");
            break;
        }
        if (inFd >= 0 && fds[0].revents != 0) {
            // With SIGPIPE ignored, a write to a pipe the program has closed fails with EPIPE
            // instead of ending this process; EAGAIN only means the pipe is full for now.
            const ssize_t n = write(inFd, run.input.data() + fed, run.input.size() - fed);
            if (n > 0)
                fed += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN) // the program stopped reading
                fed = run.input.size();
            if (fed == run.input.size()) {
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
                    // Once run.outputWanted bytes are in, output stops being read: with 10 wanted
                    // and a first read of 4096, all 4096 are kept.
                    if (index == 1 && run.outputWanted != 0 && text->size() >= run.outputWanted) {
                        close(*fd);
                        *fd = -1;
                    }
                } else if (n == 0 || errno != EINTR) {
                    // End of file or a failed read ends the pipe; a read cut short by a signal is
                    // tried again on the next poll.
                    close(*fd);
                    *fd = -1;
                }
            }
        }
    }
    for (const int fd : {inFd, outFd, errFd}) {
        if (fd >= 0)
            close(fd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gets 128 plus the signal's number, as a shell reports it:
    // SIGKILL, 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

#endif

} // namespace torvane::testing
