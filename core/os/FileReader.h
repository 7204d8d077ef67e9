#pragma once

#include "core/FileResult.h"
#include "core/os/File.h"

#include <cstdint>
#include <string>

namespace torvane::os {

// A regular file opened for reading, which may be read through more than once: each pass reads
// what this one opening holds, so that a file replaced under its name meanwhile is never mixed
// with the one first read. Closed when the object ends.
class FileReader
{
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens the file at path (UTF-8 on Windows). Returns CannotOpen when it cannot be opened, and
    // for anything that is not a regular file (a FIFO, a device, a directory), which is opened
    // without waiting and let go unread: a FIFO nobody writes cannot hang the caller, nor
    // /dev/zero exhaust its memory. On Windows other programs may read the file meanwhile but not
    // write it. REQUIRES: not opened yet.
    FileResult open(const std::string& path);

    // The size the file reported when it was opened: 0 for none (a file under /proc reports 0
    // however much it holds).
    std::uint64_t reportedSize() const { return reportedSize_; }

    // Reads at most size bytes from where the last read ended; count 0 at the end of the file.
    ReadResult read(char* buffer, std::size_t size);

    // Goes back to the file's first byte. Returns the system's reason when it refuses.
    SystemError rewind();

private:
    static constexpr NativeFile kNoFile = -1; // INVALID_HANDLE_VALUE on Windows

    NativeFile file_ = kNoFile;
    std::uint64_t reportedSize_ = 0;
};

} // namespace torvane::os
