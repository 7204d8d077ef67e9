#pragma once

// Runs a built program (torvane-number) as a separate process, as a user or a script would: its
// arguments, what its standard input reads, and everything it writes to standard output and
// standard error, then its exit status. Used by the command-line tests and by the window tests
// that compare the window with torvane-number.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace torvane::testing {

// What a run gave.
struct ProcessResult
{
    int status = -1; // the exit status, or 128 + the signal that ended the process (POSIX)
    std::string out;
    std::string err;
    // Why the process could not be started or watched; empty when it ran.
    std::string failure;
};

// How the program is run: its arguments and where its standard streams come from and go.
struct ProcessRun
{
    ProcessRun(std::vector<std::string> arguments, std::string bytes = "")
        : args(std::move(arguments)), input(std::move(bytes))
    {}

    std::vector<std::string> args; // UTF-8
    std::string input;             // fed through a pipe unless inputFd or inputPath is set
    int inputFd = -1;              // POSIX: standard input taken over as it is (offset included)
    std::string inputPath;         // standard input opened from this file (UTF-8)
    std::string outputPath;        // standard output into this file instead of a pipe (UTF-8)
    bool appendOutput = false;     // the file at outputPath opened for appending, as >> does
    bool closedOutputPipe = false; // standard output a pipe nobody reads
    // When not 0: standard output is closed once this many bytes have been read, as head does.
    std::size_t outputWanted = 0;
};

// Starts program (a UTF-8 path; under wine a Unix path is taken on the drive that maps the root)
// and feeds and drains its pipes concurrently, so that no size of input or output can deadlock.
// The program starts with SIGPIPE at its default, as from a shell. On POSIX, onStarted, if given,
// runs with the read end of standard output before any byte of it is drained.
#if defined(_WIN32)
ProcessResult RunProcess(const std::string& program, const ProcessRun& run);
#else
ProcessResult RunProcess(const std::string& program, const ProcessRun& run,
                         const std::function<void(int)>& onStarted = {});
#endif

} // namespace torvane::testing
