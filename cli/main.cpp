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
        return Fail(std::string(kOutOfMemoryMessage));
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

// A stream may be numbered as it arrives when no count is needed before the first line, its bytes
// are copied as they are (see NumberStreamToSink), and no line has to be checked before the first
// one is written (renumbering): then it is never held whole.
bool MayNumberAsItArrives(const CommandLine& line)
{
    return line.options.alignment == NumberAlignment::Left && !line.options.renumber &&
           IsAscii(line.options.prefix) && IsAscii(line.options.suffix);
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

// The first bytes of a stream, taken from it to settle how it is numbered.
struct StreamStart
{
    std::string bytes;
    // The stream may be numbered as it arrives, behind these bytes.
    bool asItArrives = false;
    os::SystemError readError;
};

// Reads the first bytes of a stream until they settle whether it starts with a byte-order mark
// and, without --eol, which break its first line ends in (the output keeps it), or until the
// stream ends. REQUIRES: MayNumberAsItArrives(line).
StreamStart ReadStreamStart(os::NativeFile stream, const CommandLine& line)
{
    StreamStart start;
    bool ended = false;
    std::vector<char> block(std::size_t{1} << 16);
    while (start.bytes.size() < kSettleLimit &&
           (MarkUndecided(start.bytes) ||
            (!line.eol && !SettledFirstBreak(start.bytes).has_value()))) {
        const os::ReadResult read = os::ReadSome(stream, block.data(), block.size());
        if (read.error.failed()) {
            start.readError = read.error;
            return start;
        }
        if (read.count == 0) {
            ended = true;
            break;
        }
        start.bytes.append(block.data(), read.count);
    }
    start.asItArrives = !ended && !MarkUndecided(start.bytes) && !StartsWithAMark(start.bytes) &&
                        (line.eol || SettledFirstBreak(start.bytes).has_value());
    return start;
}

// Where the numbered text goes: the --output file, replaced through an AtomicFileWriter, or
// standard output.
class Output
{
public:
    // Opens the file, if one is named; returns the exit status of a failure, or 0. inputCopy:
    // the left-over copy already named for the input, not named again when the output is the
    // same file.
    int open(const std::optional<std::string>& name, const std::string& inputCopy)
    {
        if (!name)
            return 0;
        name_ = *name;
        file_.emplace(name_, TargetPolicy::WriteOthersInPlace);
        if (!file_->openResult().ok())
            return Fail(file_->openResult(), name_);
        if (file_->leftOverCopy() != inputCopy)
            WarnOfLeftOverCopy(file_->leftOverCopy(), name_);
        return 0;
    }

    // Writes a whole piece; false when it could not. Called on the sink's thread.
    bool write(std::string_view chunk)
    {
        if (file_)
            return file_->write(chunk);
        // The reason of the first failed write, read only after the sink has finished. The file
        // keeps its own (see commit).
        writeError_ = os::WriteAll(os::StandardOutput(), chunk);
        return !writeError_.failed();
    }

    // Once the pass has handed everything on: puts the file in place or closes standard output.
    // written: whether every piece was written. Returns nothing when the output is whole, else
    // the status to exit with (0 when its reader stopped early). Without a call, an existing
    // output file is kept as it was (the writer discards its temporary file).
    std::optional<int> keep(bool written)
    {
        // A failed write to the file is reported by its commit, which also drops what was written.
        if (!written)
            return FailedToSave(file_ ? file_->commit().reason : writeError_);
        if (!file_) {
            if (const os::SystemError closed = CloseStandardOutput(); closed.failed())
                return FailedToSave(closed);
            return std::nullopt;
        }
        const std::string leftBefore = file_->leftOverCopy();
        if (const FileResult committed = file_->commit(); !committed.ok()) {
            const int status = Fail(committed, name_);
            // A failure midway through a write in place keeps the old content's copy.
            if (file_->leftOverCopy() != leftBefore)
                WarnOfLeftOverCopy(file_->leftOverCopy(), name_);
            return status;
        }
        return std::nullopt;
    }

private:
    std::optional<AtomicFileWriter> file_;
    std::string name_;
    os::SystemError writeError_;
};

// The words of a line that stopped the run.
std::string StopMessage(const NumberingStop& stop, const NumberingOptions& options)
{
    const std::string line = std::to_string(stop.line);
    if (stop.reason == NumberingStop::Reason::NoOldLabel) {
        const std::string example =
            options.prefix + NumberText({false, 1}, options.style) + options.suffix;
        return "Cannot renumber: line " + line + " does not start with a label such as \"" +
               example + "\"; nothing was written";
    }
    const std::string number = NumberText(stop.number, NumberStyle::Decimal);
    switch (options.style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman:
        return "Line " + line + " would be numbered " + number +
               ", and roman numerals run from 1 to 3999";
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha:
        return "Line " + line + " would be numbered " + number + ", and letters number from 1 up";
    }
    return "Line " + line + " would be numbered " +
           (stop.number.negative ? "below -9223372036854775808" : "above 9223372036854775807") +
           ", outside the 64-bit range";
}

// Numbers the input into sink, as it arrives (behind firstBytes) or whole, and sets outcome.
// Returns the exit status of a stream that could not be read on, or 0.
int NumberInput(const os::Input& input, const CommandLine& line, const StreamStart& start,
                ChunkSink& sink, StreamNumberingOutcome& outcome)
{
    if (start.asItArrives) {
        const std::string_view eol =
            line.eol ? std::string_view(*line.eol) : *SettledFirstBreak(start.bytes);
        const LineStreamOutcome streamed =
            NumberStreamToSink(input.stream(), start.bytes, line.options, eol, sink);
        if (streamed.readFailed)
            return Fail({FileStatus::CannotRead, streamed.readError}, line.input);
        outcome = streamed.numbering;
        return 0;
    }
    // Without --eol the output keeps the input's own break; a text without one takes the
    // system's.
    std::string_view eol =
        line.eol ? std::string_view(*line.eol) : FirstLineBreakOfFile(input.bytes());
    if (eol.empty())
        eol = kSystemLineBreak;
    outcome = NumberFileToSink(input.bytes(), line.options, eol, sink);
    return 0;
}

int Run(const CommandLine& line)
{
    os::Input input;
    if (const os::Input::Result opened = input.open(line.input); !opened.ok())
        return FailInput(opened, input, line.input);
    // An input file that a write did not finish may be partly rewritten: the user is told where its
    // earlier content is, as the window's open tells it.
    const std::string inputCopy = line.input == "-" ? std::string() : LeftOverCopyOf(line.input);
    WarnOfLeftOverCopy(inputCopy, line.input);

    StreamStart start;
    if (input.isStream()) {
        if (MayNumberAsItArrives(line)) {
            start = ReadStreamStart(input.stream(), line);
            if (start.readError.failed())
                return Fail({FileStatus::CannotRead, start.readError}, line.input);
        }
        if (!start.asItArrives) {
            if (const os::Input::Result read = input.readAll(start.bytes); !read.ok())
                return FailInput(read, input, line.input);
        }
    }

    Output output;
    if (const int status = output.open(line.output, inputCopy); status != 0)
        return status;
    // A file cut short under the pass reads as NUL bytes past its new end. Each piece is made
    // before this check and written only after it, so a piece holding such bytes never goes out.
    BackgroundSink sink([&input, &output](std::string_view chunk) {
        return !input.cutShort() && output.write(chunk);
    });
    StreamNumberingOutcome outcome;
    if (const int status = NumberInput(input, line, start, sink, outcome); status != 0)
        return status;

    // An existing output file is kept as it was in both cases (see Output::keep).
    if (input.cutShort())
        return Fail({FileStatus::CannotRead, {}}, line.input);
    if (outcome.stop)
        return Fail(StopMessage(outcome.stop, line.options));
    if (const std::optional<int> status = output.keep(outcome.written))
        return *status;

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
        return Fail(std::string(kOutOfMemoryMessage));
    }
}
