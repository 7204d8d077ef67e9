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
    }
    return {};
}

LoadedText LoadTextFile(const std::string& path)
{
    LoadedText loaded;
    std::string bytes;
    if (const FileResult read = ReadWholeFile(path, bytes); !read.ok()) {
        // The window has one message for both: the file could not be had.
        loaded.status = FileStatus::CannotOpen;
        loaded.reason = read.reason;
        return loaded;
    }
    loaded.encoding = DetectEncoding(bytes);
    loaded.strayByte = StrayByte(bytes, loaded.encoding);
    bytes.resize(bytes.size() - loaded.strayByte.size());
    // Each copy of a large text is let go as soon as the next one is made.
    std::string text = DecodeText(bytes, loaded.encoding);
    bytes = std::string();
    loaded.text = NormalizeLineBreaks(text);
    return loaded;
}

SavedText SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding,
                       std::string_view strayByte)
{
    SavedText saved;
    saved.encoding = encoding;
    const std::string bytes = EncodeText(LfToCrLf(text), saved.encoding).append(strayByte);
    const FileResult written = ReplaceFileContents(path, bytes, TargetPolicy::RegularFilesOnly);
    saved.status = written.status;
    saved.reason = written.reason;
    return saved;
}

} // namespace torvane
