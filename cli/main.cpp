// torvane-number: the numbering pass of Torvane for files and pipes.

#include "cli/BackgroundSink.h"
#include "cli/CommandLine.h"
#include "cli/LineStream.h"
#include "core/AtomicFile.h"
#include "core/NumberFile.h"
#include "core/TextCodec.h"
#include "core/TextFile.h"
#include "core/TextLines.h"
#include "core/UserError.h"
#include "core/os/Console.h"
#include "core/os/File.h"
#include "core/os/Input.h"
#include "core/os/SystemError.h"

#include <algorithm>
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
os::SystemError CloseStandardOutput()
{
    return os::CloseFile(os::StandardOutput());
}

// Reports a failure on standard error and gives the exit status for it: the program's sentence
// first, then the system's reason for it when there is one.
int Fail(const std::string& message, os::SystemError reason = {})
{
    std::string text = std::string(kProgram) + WithFullStop(message);
    if (const std::string words = reason.text(); !words.empty())
        text += " " + words;
    os::WriteText(os::StandardError(), text + "\n");
    return 1;
}

int Fail(FileResult result, const std::string& fileName)
{
    return Fail(FileErrorMessage(result.status, fileName), result.reason);
}

// A reader that stopped reading early (| head) has all it wanted: the program ends quietly and
// successfully, as it would had it been told to stop, and leaves the rest unwritten.
int FailedToSave(os::SystemError reason)
{
    if (reason.isBrokenPipe())
        return 0;
    return Fail({FileStatus::WriteFailed, reason}, {});
}

// Tells where a whole copy of a file's earlier content lies (copy), left by a write that did not
// finish; the run goes on.
void WarnOfLeftOverCopy(const std::string& copy, const std::string& fileName)
{
    if (!copy.empty())
        os::WriteText(os::StandardError(), std::string(kProgram) +
                                               WithFullStop(LeftOverCopyMessage(fileName, copy)) +
                                               "\n");
}

int ShowText(const std::string& text)
{
    if (const os::SystemError error = os::WriteText(os::StandardOutput(), text); error.failed())
        return FailedToSave(error);
    if (const os::SystemError error = CloseStandardOutput(); error.failed())
        return FailedToSave(error);
    return 0;
}

int FailInput(os::Input::Result result, const os::Input& input, const std::string& name)
{
    switch (result.status) {
    case os::Input::Status::Ok:
        break;
    case os::Input::Status::CannotOpen:
        return Fail({FileStatus::CannotOpen, result.reason}, name);
    case os::Input::Status::CannotRead:
        return Fail({FileStatus::CannotRead, result.reason}, name);
    case os::Input::Status::OutOfMemory:
        return Fail("Out of memory");
    case os::Input::Status::CannotKeep:
        return Fail("Cannot keep a copy of the input in " + input.keptIn(), result.reason);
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

// The first line break of a stream whose first bytes are these, once they settle it: a CR as the
// last byte read may yet be the start of a CR LF.
std::optional<std::string_view> SettledFirstBreak(std::string_view bytes)
{
    const LineBreakAt first = FindLineBreak(bytes);
    if (first.text.empty() || (first.text == "\r" && first.at + 1 == bytes.size()))
        return std::nullopt;
    return first.text;
}

// The byte-order marks a stream may start with; one that does is read whole, so that its
// encoding is told exactly as for a file.
constexpr std::string_view kMarks[] = {kUtf8Bom, kUtf16LeBom, kUtf16BeBom};

bool StartsWithAMark(std::string_view bytes)
{
    for (const std::string_view mark : kMarks) {
        if (bytes.substr(0, mark.size()) == mark)
            return true;
    }
    return false;
}

// True while the bytes read so far are the start of a mark and more may complete it.
bool MarkUndecided(std::string_view bytes)
{
    for (const std::string_view mark : kMarks) {
        if (bytes.size() < mark.size() && mark.substr(0, bytes.size()) == bytes)
            return true;
    }
    return false;
}

// How much of a stream is read, at most, to settle how it is numbered; a longer first line
// without --eol is read whole instead.
constexpr std::size_t kSettleLimit = std::size_t{1} << 20;

int Run(const CommandLine& line)
{
    os::Input input;
    if (const os::Input::Result opened = input.open(line.input); !opened.ok())
        return FailInput(opened, input, line.input);
    // An input file that a write did not finish may be partly rewritten: the user is told where its
    // earlier content is, as the window's open tells it.
    const std::string inputCopy = line.input == "-" ? std::string() : LeftOverCopyOf(line.input);
    WarnOfLeftOverCopy(inputCopy, line.input);

    std::string firstBytes;
    bool asItArrives = false;
    if (input.isStream()) {
        if (MayNumberAsItArrives(line)) {
            // The first bytes settle how the stream is numbered: whether it starts with a
            // byte-order mark and, without --eol, which break its first line ends in (the output
            // keeps it). They are read until they do, or until the stream ends.
            bool ended = false;
            std::vector<char> block(std::size_t{1} << 16);
            while (firstBytes.size() < kSettleLimit &&
                   (MarkUndecided(firstBytes) ||
                    (!line.eol && !SettledFirstBreak(firstBytes).has_value()))) {
                const os::ReadResult read =
                    os::ReadSome(input.stream(), block.data(), block.size());
                if (read.error.failed())
                    return Fail({FileStatus::CannotRead, read.error}, line.input);
                if (read.count == 0) {
                    ended = true;
                    break;
                }
                firstBytes.append(block.data(), read.count);
            }
            asItArrives = !ended && !MarkUndecided(firstBytes) && !StartsWithAMark(firstBytes) &&
                          (line.eol || SettledFirstBreak(firstBytes).has_value());
        }
        if (!asItArrives) {
            if (const os::Input::Result read = input.readAll(firstBytes); !read.ok())
                return FailInput(read, input, line.input);
        }
    }

    std::optional<AtomicFileWriter> file;
    if (line.output) {
        file.emplace(*line.output, TargetPolicy::WriteOthersInPlace);
        if (!file->openResult().ok())
            return Fail(file->openResult(), *line.output);
        // Named once where the input and the output are the same file.
        if (file->leftOverCopy() != inputCopy)
            WarnOfLeftOverCopy(file->leftOverCopy(), *line.output);
    }
    // The reason of the first failed write to standard output, taken on the thread that wrote;
    // read only after the sink has finished. The file keeps its own (see commit).
    os::SystemError writeError;
    std::function<bool(std::string_view)> writeAll;
    if (file) {
        writeAll = [&file](std::string_view chunk) { return file->write(chunk); };
    } else {
        writeAll = [&writeError](std::string_view chunk) {
            writeError = os::WriteAll(os::StandardOutput(), chunk);
            return !writeError.failed();
        };
    }
    // A file cut short under the pass reads as NUL bytes past its new end. Each piece is made
    // before this check and written only after it, so a piece holding such bytes never goes out.
    BackgroundSink sink([&input, &writeAll](std::string_view chunk) {
        return !input.cutShort() && writeAll(chunk);
    });
    StreamNumberingOutcome outcome;
    if (asItArrives) {
        const std::string_view eol =
            line.eol ? std::string_view(*line.eol) : *SettledFirstBreak(firstBytes);
        const LineStreamOutcome streamed =
            NumberStreamToSink(input.stream(), firstBytes, line.options, eol, sink);
        if (streamed.readFailed)
            return Fail({FileStatus::CannotRead, streamed.readError}, line.input);
        outcome = streamed.numbering;
    } else {
        // Without --eol the output keeps the input's own break; a text without one takes the
        // system's.
        std::string_view eol =
            line.eol ? std::string_view(*line.eol) : FirstLineBreakOfFile(input.bytes());
        if (eol.empty())
            eol = kSystemLineBreak;
        outcome = NumberFileToSink(input.bytes(), line.options, eol, sink);
    }

    // An existing output file is kept as it was (the writer discards its temporary file).
    if (input.cutShort())
        return Fail({FileStatus::CannotRead, {}}, line.input);
    // A failed write to the file is reported by its commit, which also drops what was written.
    if (!outcome.written)
        return FailedToSave(file ? file->commit().reason : writeError);
    if (file) {
        const std::string leftBefore = file->leftOverCopy();
        if (const FileResult committed = file->commit(); !committed.ok()) {
            const int status = Fail(committed, *line.output);
            // A failure midway through a write in place keeps the old content's copy.
            if (file->leftOverCopy() != leftBefore)
                WarnOfLeftOverCopy(file->leftOverCopy(), *line.output);
            return status;
        }
    } else if (const os::SystemError closed = CloseStandardOutput(); closed.failed()) {
        return FailedToSave(closed);
    }

    if (line.stats)
        os::WriteText(os::StandardError(), NumberingResultText(outcome.result) + "\n");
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
    // An interrupted --output leaves no temporary file behind where it has a name.
    os::RemoveTemporaryFileWhenInterrupted();
    os::UseBinaryStandardStreams();

    CommandLine line;
    try {
        line = ParseCommandLine(os::ProgramArguments(argc, argv));
    } catch (const UsageError& error) {
        os::WriteText(os::StandardError(),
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
