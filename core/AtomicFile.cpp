#include "core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
namespace {

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file that would really be written, also when the last link
// dangles (the file it names is then created). Gives up on loops the way the system does.
std::string ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(static_cast<std::size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : DirectoryOf(path) + "/" + target;
    }
    return path;
}

bool WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

int CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + ".tmp-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        tempPath = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                   std::to_string(tick % 100000);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), target_(ResolveLinks(path_))
{
    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    // Only a file that is really missing may be created: after a link loop (ELOOP) the rename
    // would put a plain file in place of one of the links.
    if (!exists && errno != ENOENT) {
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        inPlace_ = true;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists) {
        // A rename needs only the folder's permission; the file's own must be asked separately.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            openStatus_ = WriteStatus::CannotCreate;
            return;
        }
        ::close(probe);
    }
    fd_ = CreateTemporaryBeside(target_, tempPath_);
    if (fd_ < 0) {
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists) {
        // Best effort: only a privileged process may give the file back to its owner.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        }
        ::fchmod(fd_, st.st_mode & 07777);
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!done_)
        discard();
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    done_ = true;
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!WriteAll(fd_, bytes))
        failed_ = true;
    return !failed_;
}

WriteStatus AtomicFileWriter::commit()
{
    if (openStatus_ != WriteStatus::Ok || done_)
        return openStatus_ != WriteStatus::Ok ? openStatus_ : WriteStatus::WriteFailed;
    if (inPlace_) {
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        done_ = true;
        return (!failed_ && closed) ? WriteStatus::Ok : WriteStatus::WriteFailed;
    }
    if (failed_ || ::fsync(fd_) != 0) {
        discard();
        return WriteStatus::WriteFailed;
    }
    const int closeResult = ::close(fd_);
    fd_ = -1;
    if (closeResult != 0) {
        discard();
        return WriteStatus::WriteFailed;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        discard();
        return WriteStatus::CannotCreate;
    }
    tempPath_.clear();
    done_ = true;
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return WriteStatus::Ok;
}

WriteStatus ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    if (writer.openStatus() != WriteStatus::Ok)
        return writer.openStatus();
    writer.write(bytes);
    return writer.commit();
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

} // namespace torvane
