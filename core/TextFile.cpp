#include "core/TextFile.h"

#include "core/AtomicFile.h"

namespace torvane {

std::string FileErrorMessage(FileStatus status, std::string_view fileName)
{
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
        return "Out of memory";
    }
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
    LoadedText loaded;
    loaded.leftOverCopy = LeftOverCopyOf(path);
    std::string bytes;
    if (const FileResult read = ReadWholeFile(path, bytes, fits, progress); !read.ok()) {
        // The window has one message for CannotOpen and CannotRead: the file could not be had.
        loaded.status =
            read.status == FileStatus::TooLarge ? FileStatus::TooLarge : FileStatus::CannotOpen;
        loaded.reason = read.reason;
        return loaded;
    }
    loaded.encoding = DetectEncoding(bytes);
    loaded.strayByte = StrayByte(bytes, loaded.encoding);
    bytes.resize(bytes.size() - loaded.strayByte.size());
    if (loaded.encoding == TextEncoding::Utf8 || loaded.encoding == TextEncoding::Utf8Bom) {
        // DetectEncoding found every byte well-formed: the text is the file's bytes themselves,
        // without a second copy of a large text.
        if (loaded.encoding == TextEncoding::Utf8Bom)
            bytes.erase(0, kUtf8Bom.size());
        loaded.text = std::move(bytes);
    } else {
        loaded.text = DecodeText(bytes, loaded.encoding);
        bytes = std::string();
    }
    NormalizeLineBreaksInPlace(loaded.text);
    return loaded;
}

SavedText SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding,
                       std::string_view strayByte)
{
    SavedText saved;
    saved.encoding = encoding;
    const std::string bytes = EncodeText(LfToCrLf(text), saved.encoding).append(strayByte);
    AtomicFileWriter writer(path, TargetPolicy::RegularFilesOnly);
    FileResult written = writer.openResult();
    if (written.ok()) {
        writer.write(bytes);
        written = writer.commit();
    }
    saved.status = written.status;
    saved.reason = written.reason;
    saved.leftOverCopy = writer.leftOverCopy();
    return saved;
}

} // namespace torvane
