// torvane-number: the numbering pass of Torvane for files and pipes.

#include "core/AtomicFile.h"
#include "cli/BackgroundSink.h"
#include "cli/CommandLine.h"
#include "cli/InputBytes.h"
#include "core/NumberFile.h"
#include "core/TextFile.h"
#include "core/UserError.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

constexpr std::string_view kProgram = "torvane-number: ";

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A stream another program left non-blocking: wait until it takes bytes again.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready = {fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Standard output is done with only when it has been closed without an error: a file system may
// report a failed write no earlier than at the close.
bool CloseStandardOutput()
{
    return ::close(STDOUT_FILENO) == 0;
}

// Reports a failure on standard error and gives the exit status for it.
int Fail(const std::string& message)
{
    WriteAll(STDERR_FILENO, std::string(kProgram) + WithFullStop(message) + "\n");
    return 1;
}

int Fail(FileStatus status, const std::string& fileName)
{
    return Fail(FileErrorMessage(status, fileName));
}

int FailedToSave()
{
    return Fail(FileStatus::WriteFailed, {});
}

int ShowText(const std::string& text)
{
    if (!WriteAll(STDOUT_FILENO, text) || !CloseStandardOutput())
        return FailedToSave();
    return 0;
}

int Run(const CommandLine& line)
{
    InputBytes input;
    switch (input.load(line.input)) {
    case InputBytes::Status::Ok:
        break;
    case InputBytes::Status::CannotOpen:
        return Fail(FileStatus::CannotOpen, line.input);
    case InputBytes::Status::CannotRead:
        return Fail(FileStatus::CannotRead, line.input);
    }

    std::optional<AtomicFileWriter> file;
    if (line.output) {
        file.emplace(*line.output);
        if (file->openStatus() != WriteStatus::Ok)
            return Fail(FileStatusOf(file->openStatus()), *line.output);
    }
    std::function<bool(std::string_view)> writeAll;
    if (file)
        writeAll = [&file](std::string_view chunk) { return file->write(chunk); };
    else
        writeAll = [](std::string_view chunk) { return WriteAll(STDOUT_FILENO, chunk); };
    BackgroundSink sink(std::move(writeAll));
    const StreamNumberingOutcome outcome =
        NumberFileToSink(input.bytes(), line.options, line.eol, sink);

    // A file cut short under the pass leaves output made partly of bytes it no longer has; an
    // existing output file is kept as it was (the writer discards its temporary file).
    if (InputBytes::truncatedWhileRead())
        return Fail(FileStatus::CannotRead, line.input);
    if (!outcome.written)
        return FailedToSave();
    if (file) {
        const FileStatus committed = FileStatusOf(file->commit());
        if (committed != FileStatus::Ok)
            return Fail(committed, *line.output);
    } else if (!CloseStandardOutput()) {
        return FailedToSave();
    }

    if (line.stats)
        WriteAll(STDERR_FILENO, NumberingResultText(outcome.result) + "\n");
    return 0;
}

} // namespace
} // namespace torvane

int main(int argc, char** argv)
{
    using namespace torvane;
    // A closed pipe shows as a failed write (EPIPE) and is reported like any other.
    std::signal(SIGPIPE, SIG_IGN);

    CommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const UsageError& error) {
        WriteAll(STDERR_FILENO, std::string(kProgram) + error.what() + "\n" + UsageHint());
        return 2;
    }
    switch (line.request) {
    case CommandLine::Request::Help:
        return ShowText(HelpText());
    case CommandLine::Request::Version:
        return ShowText(VersionText());
    case CommandLine::Request::Number:
        break;
    }
    try {
        return Run(line);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
    }
}
