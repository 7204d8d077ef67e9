// torvane-number: the numbering pass of Torvane for files and pipes.

#include "cli/BackgroundSink.h"
#include "cli/CommandLine.h"
#include "cli/InputBytes.h"
#include "core/AtomicFile.h"
#include "core/NumberFile.h"
#include "core/TextFile.h"
#include "core/UserError.h"
#include "core/os/File.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {
namespace {

constexpr std::string_view kProgram = "torvane-number: ";

// Standard output is done with only when it has been closed without an error: a file system may
// report a failed write no earlier than at the close.
bool CloseStandardOutput()
{
    return os::CloseFile(os::StandardOutput());
}

// Reports a failure on standard error and gives the exit status for it.
int Fail(const std::string& message)
{
    os::WriteAll(os::StandardError(), std::string(kProgram) + WithFullStop(message) + "\n");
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
    if (!os::WriteAll(os::StandardOutput(), text) || !CloseStandardOutput())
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
        writeAll = [](std::string_view chunk) { return os::WriteAll(os::StandardOutput(), chunk); };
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
        os::WriteAll(os::StandardError(), NumberingResultText(outcome.result) + "\n");
    return 0;
}

} // namespace
} // namespace torvane

int main(int argc, char** argv)
{
    using namespace torvane;
    // A closed pipe shows as a failed write and is reported like any other.
    os::ReportBrokenPipesAsErrors();

    CommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const UsageError& error) {
        os::WriteAll(os::StandardError(),
                     std::string(kProgram) + error.what() + "\n" + UsageHint());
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
