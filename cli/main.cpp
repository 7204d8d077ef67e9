// torvane-number: the numbering pass of Torvane for files and pipes.

#include "cli/BackgroundSink.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/InputBytes.h"
#include "core/AtomicFile.h"
#include "core/NumberFile.h"
#include "core/TextFile.h"
#include "core/UserError.h"
#include "core/os/File.h"
#include "core/os/SystemError.h"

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

// Reports a failure on standard error and gives the exit status for it: the program's sentence
// first, then the system's reason for it when there is one (error: os::LastError() at the failure).
int Fail(const std::string& message, int error = 0)
{
    std::string text = std::string(kProgram) + WithFullStop(message);
    if (const std::string reason = os::ErrorText(error); !reason.empty())
        text += " " + reason;
    WriteText(os::StandardError(), text + "\n");
    return 1;
}

int Fail(FileStatus status, const std::string& fileName, int error = 0)
{
    return Fail(FileErrorMessage(status, fileName), error);
}

// A reader that stopped reading early (| head) has all it wanted: the program ends quietly and
// successfully, as it would had it been told to stop, and leaves the rest unwritten.
int FailedToSave(int error)
{
    if (os::IsBrokenPipe(error))
        return 0;
    return Fail(FileStatus::WriteFailed, {}, error);
}

int ShowText(const std::string& text)
{
    if (!WriteText(os::StandardOutput(), text))
        return FailedToSave(os::LastError());
    if (!CloseStandardOutput())
        return FailedToSave(os::LastError());
    return 0;
}

int Run(const CommandLine& line)
{
    InputBytes input;
    switch (input.load(line.input)) {
    case InputBytes::Status::Ok:
        break;
    case InputBytes::Status::CannotOpen:
        return Fail(FileStatus::CannotOpen, line.input, os::LastError());
    case InputBytes::Status::CannotRead:
        return Fail(FileStatus::CannotRead, line.input, os::LastError());
    }

    std::optional<AtomicFileWriter> file;
    if (line.output) {
        file.emplace(*line.output);
        if (file->openStatus() != WriteStatus::Ok)
            return Fail(FileStatusOf(file->openStatus()), *line.output, os::LastError());
    }
    // The reason of the first failed write, taken on the thread that wrote; read only after the
    // sink has finished.
    int writeError = 0;
    std::function<bool(std::string_view)> writeAll;
    if (file) {
        writeAll = [&file, &writeError](std::string_view chunk) {
            if (file->write(chunk))
                return true;
            writeError = os::LastError();
            return false;
        };
    } else {
        writeAll = [&writeError](std::string_view chunk) {
            if (os::WriteAll(os::StandardOutput(), chunk))
                return true;
            writeError = os::LastError();
            return false;
        };
    }
    // Without --eol the output keeps the input's own break; a text without one takes the
    // system's.
    std::string_view eol = line.eol ? std::string_view(*line.eol) : FirstLineBreak(input.bytes());
    if (eol.empty())
        eol = kSystemLineBreak;
    BackgroundSink sink(std::move(writeAll));
    const StreamNumberingOutcome outcome = NumberFileToSink(input.bytes(), line.options, eol, sink);

    // A file cut short under the pass leaves output made partly of bytes it no longer has; an
    // existing output file is kept as it was (the writer discards its temporary file).
    if (InputBytes::truncatedWhileRead())
        return Fail(FileStatus::CannotRead, line.input);
    if (!outcome.written)
        return FailedToSave(writeError);
    if (file) {
        const FileStatus committed = FileStatusOf(file->commit());
        if (committed != FileStatus::Ok)
            return Fail(committed, *line.output, os::LastError());
    } else if (!CloseStandardOutput()) {
        return FailedToSave(os::LastError());
    }

    if (line.stats)
        WriteText(os::StandardError(), NumberingResultText(outcome.result) + "\n");
    return 0;
}

} // namespace
} // namespace torvane

int main(int argc, char** argv)
{
    using namespace torvane;
    // A closed pipe shows as a failed write, which ends the program quietly (FailedToSave) after
    // its own clean-up, rather than as a signal that ends it at once.
    os::ReportBrokenPipesAsErrors();
    UseBinaryStandardStreams();

    CommandLine line;
    try {
        line = ParseCommandLine(ProgramArguments(argc, argv));
    } catch (const UsageError& error) {
        WriteText(os::StandardError(), std::string(kProgram) + error.what() + "\n" + UsageHint());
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
