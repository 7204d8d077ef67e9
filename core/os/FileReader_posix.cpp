/*
 * Opens a file for a FileReader on POSIX systems, keeping the descriptor only when it names a
 * regular file, then reads and rewinds through that one descriptor.
 */
#include "core/os/FileReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::os {

FileReader::~FileReader()
{
    if (file_ != kNoFile)
        ::close(static_cast<int>(file_));
}

FileResult FileReader::open(const std::string& path)
{
    // Opening a FIFO for reading would wait for a writer; O_NONBLOCK lets the check below see it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {FileStatus::CannotOpen, SystemError::Last()};
    // Stored before the checks below, so that the destructor closes the descriptor on each failure
    // path too.
    file_ = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {FileStatus::CannotOpen, SystemError::Last()};
    if (S_ISDIR(st.st_mode))
        return {FileStatus::CannotOpen, SystemError(EISDIR)}; // what reading would say
    // A FIFO, socket or device gives CannotOpen with an empty reason, since no call failed.
    if (!S_ISREG(st.st_mode))
        return {FileStatus::CannotOpen, {}};
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return {FileStatus::CannotOpen, SystemError::Last()};
    // A negative st_size is taken as 0.
    reportedSize_ = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    return {};
}

ReadResult FileReader::read(char* buffer, std::size_t size)
{
    return ReadSome(file_, buffer, size);
}

SystemError FileReader::rewind()
{
    // lseek returns the new offset, so success is exactly 0.
    if (::lseek(static_cast<int>(file_), 0, SEEK_SET) != 0)
        return SystemError::Last();
    return {};
}

} // namespace torvane::os
