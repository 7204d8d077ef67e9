/*
 * Loads and saves text files. LoadTextFile drives TextFileReader's two passes. measure feeds every
 * piece to an EncodingDetector, which fixes the encoding and the text's size. decode then reads
 * the same opening again from the start through a StreamDecoder and hands the text out piece by
 * piece. fail records the first failure in loaded_, and both passes do nothing once the status is
 * not Ok. SaveTextFile turns LF into CR LF, encodes, appends the stray byte and writes through
 * AtomicFileWriter.
 */
#include "core/TextFile.h"

#include "core/AtomicFile.h"
#include "core/UserError.h"

namespace torvane {

std::string FileErrorMessage(FileStatus status, std::string_view fileName)
{
    // Each sentence ends in the file name: CannotOpen with "a.txt" gives "Cannot open file a.txt".
    const auto named = [fileName](std::string_view sentence) {
        return std::string(sentence).append(fileName);
    };
    switch (status) {
    case FileStatus::Ok:
        break;
    case FileStatus::CannotOpen:
        return named("Cannot open file ");
    case FileStatus::CannotRead:
        return named("Cannot read file ");
    case FileStatus::CannotCreate:
        return named("Cannot create file ");
    case FileStatus::WriteFailed:
        return "Failed to Save Stream";
    case FileStatus::InUse:
        return named("Cannot create file ").append(". Another write to it is still running");
    case FileStatus::TooLarge:
        return std::string(kOutOfMemoryMessage);
    }
    // Ok breaks out of the switch and gets the empty message.
    return {};
}

std::string LeftOverCopyMessage(std::string_view fileName, std::string_view copy)
{
    return std::string("An earlier write to ")
        .append(fileName)
        .append(" did not finish: what the file held before it is kept in ")
        .append(copy);
}

LoadedText LoadTextFile(const std::string& path, const SizeCheck& fits,
                        const ReadProgress& progress)
{
    TextFileReader reader(path);
    std::string text;
    const bool measured =
        reader.measure(fits, [&progress](std::uint64_t done, std::uint64_t total) {
            if (progress)
                progress(done, total);
            return true;
        });
    if (measured) {
        // textBytes is exactly the size of the decoded text, so the appends fit in one allocation.
        text.reserve(static_cast<std::size_t>(reader.textBytes()));
        reader.decode([&text](std::string_view piece) { text.append(piece); });
    }
    LoadedText loaded = reader.loaded();
    // The text is moved only when both passes succeeded, so a failure midway leaves loaded.text
    // empty.
    if (loaded.status == FileStatus::Ok)
        loaded.text = std::move(text);
    return loaded;
}

TextFileReader::TextFileReader(const std::string& path)
{
    // The copy is looked for before opening, so it is reported even when the open fails.
    loaded_.leftOverCopy = LeftOverCopyOf(path);
    fail(file_.open(path));
}

bool TextFileReader::fail(const FileResult& result)
{
    if (result.ok())
        return false;
    // Every failure but TooLarge is reported as CannotOpen; the system's reason is kept.
    loaded_.status =
        result.status == FileStatus::TooLarge ? FileStatus::TooLarge : FileStatus::CannotOpen;
    loaded_.reason = result.reason;
    return true;
}

bool TextFileReader::measure(const SizeCheck& fits, const PassProgress& progress)
{
    if (loaded_.status != FileStatus::Ok)
        return false;
    EncodingDetector detector;
    bool stopped = false;
    // A file reporting size 0 may give different bytes when read again, so its bytes are kept for
    // the second pass.
    const bool keep = file_.reportedSize() == 0;
    const FileResult read =
        ReadInPieces(file_, fits, [&](std::string_view piece, std::uint64_t done) {
            detector.add(piece);
            if (keep)
                kept_.append(piece);
            fileBytes_ = done;
            stopped = progress && !progress(done, file_.reportedSize());
            return !stopped;
        });
    // A pass stopped by progress returns false but leaves the status Ok.
    if (fail(read) || stopped)
        return false;
    detector.finish();
    loaded_.encoding = detector.encoding();
    textBytes_ = detector.textBytes();
    textLines_ = detector.textLines();
    return true;
}

bool TextFileReader::decode(const std::function<void(std::string_view piece)>& take,
                            const PassProgress& progress)
{
    if (loaded_.status != FileStatus::Ok)
        return false;
    StreamDecoder decoder(loaded_.encoding);
    std::string text;
    // decode appends at most three bytes per input byte plus one, so text never reallocates.
    text.reserve(3 * kReadPieceBytes + 1);
    bool stopped = false;
    std::uint64_t read = 0;
    const auto decodePiece = [&](std::string_view piece, std::uint64_t done) {
        read = done;
        // A file that grew since the first pass is not the file measured.
        if (done > fileBytes_)
            return false;
        text.clear();
        decoder.decode(piece, text);
        if (!text.empty())
            take(text);
        stopped = progress && !progress(done, fileBytes_);
        return !stopped;
    };
    FileResult result;
    if (file_.reportedSize() == 0) {
        // The kept bytes are sliced like a read, and at serves as the running done count.
        for (std::size_t at = 0; at < kept_.size() && !stopped;) {
            const std::string_view piece = std::string_view(kept_).substr(at, kReadPieceBytes);
            at += piece.size();
            decodePiece(piece, at);
        }
    } else if (const os::SystemError rewound = file_.rewind(); rewound.failed()) {
        result = {FileStatus::CannotOpen, rewound};
    } else {
        // No size bound the second time: the first pass already checked it.
        result = ReadInPieces(file_, {}, decodePiece);
    }
    if (fail(result) || stopped)
        return false;
    // The file shrank since the first pass. This is CannotOpen with no system reason.
    if (read != fileBytes_) {
        fail({FileStatus::CannotOpen, {}});
        return false;
    }
    kept_ = std::string();
    text.clear();
    // Flushes a held CR or unfinished character, and yields the stray byte for SaveTextFile.
    loaded_.strayByte = decoder.finish(text);
    if (!text.empty())
        take(text);
    return true;
}

SavedText SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding,
                       std::string_view strayByte)
{
    SavedText saved;
    saved.encoding = encoding;
    // Breaks become CR LF before encoding, so they are encoded in the target encoding. EncodeText
    // may switch saved.encoding to Utf8. strayByte is appended raw, after the mark and text.
    const std::string bytes = EncodeText(LfToCrLf(text), saved.encoding).append(strayByte);
    AtomicFileWriter writer(path, TargetPolicy::RegularFilesOnly);
    FileResult written = writer.openResult();
    if (written.ok()) {
        writer.write(bytes);
        written = writer.commit();
    }
    saved.status = written.status;
    saved.reason = written.reason;
    // Reported whether or not the write succeeded.
    saved.leftOverCopy = writer.leftOverCopy();
    return saved;
}

} // namespace torvane
