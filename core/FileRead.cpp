#include "core/FileRead.h"

namespace torvane {

FileResult ReadInPieces(os::FileReader& file, const SizeCheck& fits,
                        const std::function<bool(std::string_view piece, std::uint64_t done)>& take)
{
    const std::uint64_t reported = file.reportedSize();
    if (fits && reported > 0 && !fits(reported))
        return {FileStatus::TooLarge, {}};
    char chunk[kReadPieceBytes];
    std::uint64_t done = 0;
    for (;;) {
        const os::ReadResult piece = file.read(chunk, sizeof chunk);
        if (piece.error.failed())
            return {FileStatus::CannotRead, piece.error};
        if (piece.count == 0)
            return {};
        done += piece.count;
        // A file under /proc reports no size, and pagemap holds more than any memory: what it
        // gives is checked as it comes, as is a file that grows while it is read.
        if (fits && done > reported && !fits(done))
            return {FileStatus::TooLarge, {}};
        if (!take(std::string_view(chunk, piece.count), done))
            return {};
    }
}

FileResult ReadWholeFile(const std::string& path, std::string& bytes, const SizeCheck& fits,
                         const ReadProgress& progress)
{
    bytes.clear();
    os::FileReader file;
    if (const FileResult opened = file.open(path); !opened.ok())
        return opened;
    std::string read;
    // Reserved only once the bound has taken the size: a refused file costs nothing.
    bool reserved = false;
    const FileResult result =
        ReadInPieces(file, fits, [&](std::string_view piece, std::uint64_t done) {
            if (!reserved && file.reportedSize() > 0)
                read.reserve(static_cast<std::size_t>(file.reportedSize()));
            reserved = true;
            read.append(piece);
            if (progress)
                progress(done, file.reportedSize());
            return true;
        });
    if (result.ok())
        bytes = std::move(read);
    return result;
}

} // namespace torvane
