/*
 * Tells POSIX files apart by device and inode, and reads a small record file only when no writer
 * holds it. RegularFileAt asks stat or lstat according to Links. ReadFileNobodyHolds opens the
 * name without following a link, checks through fstat that it is a regular file of at most 64 KiB,
 * takes a non-blocking shared flock and reads to the end. The hold ends when the descriptor
 * closes.
 */
#include "core/os/FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::os {
namespace {

// A record is a few lines; anything larger at its name is someone else's file.
constexpr off_t kLargestRecord = 1 << 16;

RegularFile FileOf(const struct stat& st)
{
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size)};
}

} // namespace

std::optional<RegularFile> RegularFileAt(const std::string& path, Links links)
{
    struct stat st;
    // lstat describes a link itself, which S_ISREG rejects, so Refused gives nullopt for a
    // symbolic link.
    const int found =
        links == Links::Followed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileOf(st);
}

HeldFile ReadFileNobodyHolds(const std::string& path, std::string& bytes, FileIdentity& identity)
{
    bytes.clear();
    // O_NONBLOCK: a FIFO at the name must not hold the reader up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return HeldFile::Unreadable;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); } // lets the shared hold go too
    } const closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestRecord)
        return HeldFile::Unreadable;
    // EWOULDBLOCK means another descriptor holds an exclusive flock; EINTR just retries.
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return HeldFile::Held;
        if (errno != EINTR)
            return HeldFile::Unreadable;
    }
    char piece[4096];
    for (;;) {
        const ssize_t read = ::read(fd, piece, sizeof piece);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return HeldFile::Unreadable;
        if (read == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(read));
        // A file that grew past 65536 bytes after fstat is refused here.
        if (bytes.size() > static_cast<std::size_t>(kLargestRecord))
            return HeldFile::Unreadable;
    }
    // The identity comes from the fstat of this same descriptor.
    identity = FileOf(st).identity;
    return HeldFile::Read;
}

} // namespace torvane::os
