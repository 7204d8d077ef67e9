// torvane-number: the numbering pass of Torvane for files and pipes.

#include "cli/BackgroundSink.h"
#include "cli/CommandLine.h"
#include "cli/InputBytes.h"
#include "cli/LineStream.h"
#include "core/AtomicFile.h"
#include "core/NumberFile.h"
#include "core/TextFile.h"
#include "core/UserError.h"
#include "core/os/File.h"

#include <algorithm>
#include <cstring>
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

int FailInput(InputBytes::Status status, const InputBytes& input, const std::string& name)
{
    switch (status) {
    case InputBytes::Status::Ok:
        break;
    case InputBytes::Status::CannotOpen:
        return Fail(FileStatus::CannotOpen, name);
    case InputBytes::Status::CannotRead:
        return Fail(FileStatus::CannotRead, name);
    case InputBytes::Status::OutOfMemory:
        return Fail("Out of memory");
    case InputBytes::Status::CannotKeep:
        return Fail("Cannot keep a copy of the input in " + input.keptIn() + ": " +
                    std::strerror(input.keepError()));
    }
    return 0;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A stream may be numbered as it arrives when no count is needed before the first line and its
// bytes are copied as they are (see NumberStreamToSink): then it is never held whole.
bool MayNumberAsItArrives(const CommandLine& line)
{
    return line.options.alignment == NumberAlignment::Left && IsAscii(line.options.prefix) &&
           IsAscii(line.options.suffix);
}

// The first bytes of a stream decide how it is numbered: one that may start a byte-order mark
// (EF, FE, FF) is read whole, so that its encoding is told exactly as for a file.
bool MayStartAMark(std::string_view bytes)
{
    return !bytes.empty() && (bytes[0] == '\xEF' || bytes[0] == '\xFE' || bytes[0] == '\xFF');
}

int Run(const CommandLine& line)
{
    InputBytes input;
    InputBytes::Status opened = input.open(line.input);
    if (opened != InputBytes::Status::Ok)
        return FailInput(opened, input, line.input);

    std::string firstBytes;
    bool asItArrives = false;
    if (input.isStream()) {
        if (MayNumberAsItArrives(line)) {
            firstBytes.resize(std::size_t{1} << 16);
            const std::ptrdiff_t n =
                os::ReadSome(input.stream(), firstBytes.data(), firstBytes.size());
            if (n < 0)
                return Fail(FileStatus::CannotRead, line.input);
            firstBytes.resize(static_cast<std::size_t>(n));
            asItArrives = !MayStartAMark(firstBytes);
        }
        if (!asItArrives) {
            const InputBytes::Status read = input.readAll(firstBytes);
            if (read != InputBytes::Status::Ok)
                return FailInput(read, input, line.input);
        }
    }

    std::optional<AtomicFileWriter> file;
    if (line.output) {
        file.emplace(*line.output, TargetPolicy::WriteOthersInPlace);
        if (file->openStatus() != WriteStatus::Ok)
            return Fail(FileStatusOf(file->openStatus()), *line.output);
    }
    std::function<bool(std::string_view)> writeAll;
    if (file)
        writeAll = [&file](std::string_view chunk) { return file->write(chunk); };
    else
        writeAll = [](std::string_view chunk) { return os::WriteAll(os::StandardOutput(), chunk); };
    // A file cut short under the pass reads as NUL bytes past its new end. Each piece is made
    // before this check and written only after it, so a piece holding such bytes never goes out.
    BackgroundSink sink([&input, &writeAll](std::string_view chunk) {
        return !input.cutShort() && writeAll(chunk);
    });
    StreamNumberingOutcome outcome;
    if (asItArrives) {
        const LineStreamOutcome streamed =
            NumberStreamToSink(input.stream(), firstBytes, line.options, line.eol, sink);
        if (streamed.readFailed)
            return Fail(FileStatus::CannotRead, line.input);
        outcome = streamed.numbering;
    } else {
        outcome = NumberFileToSink(input.bytes(), line.options, line.eol, sink);
    }

    // An existing output file is kept as it was (the writer discards its temporary file).
    if (input.cutShort())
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
    // An interrupted --output leaves no temporary file behind where it has a name.
    os::RemoveTemporaryFileWhenInterrupted();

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
