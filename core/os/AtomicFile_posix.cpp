#include "core/AtomicFile.h"
#include "core/os/File.h"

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

struct AtomicFileWriter::State
{
    std::string target; // the given name with symbolic links resolved
    std::string tempPath;
    int fd = -1;
    bool inPlace = false;
    bool failed = false;
    bool done = false;
};

AtomicFileWriter::AtomicFileWriter(std::string path) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.target = ResolveLinks(std::move(path));
    struct stat st;
    const bool exists = ::stat(s.target.c_str(), &st) == 0;
    // Only a file that is really missing may be created: after a link loop (ELOOP) the rename
    // would put a plain file in place of one of the links.
    if (!exists && errno != ENOENT) {
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR; // the reason the caller reports
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        s.inPlace = true;
        s.fd = ::open(s.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (s.fd < 0)
            openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists) {
        // A rename needs only the folder's permission; the file's own must be asked separately.
        const int probe = ::open(s.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            openStatus_ = WriteStatus::CannotCreate;
            return;
        }
        ::close(probe);
    }
    s.fd = CreateTemporaryBeside(s.target, s.tempPath);
    if (s.fd < 0) {
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    if (exists) {
        // Best effort: only a privileged process may give the file back to its owner.
        if (::fchown(s.fd, st.st_uid, st.st_gid) != 0) {
        }
        ::fchmod(s.fd, st.st_mode & 07777);
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!state_->done)
        discard();
}

void AtomicFileWriter::discard()
{
    State& s = *state_;
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    if (!s.tempPath.empty())
        ::unlink(s.tempPath.c_str());
    s.done = true;
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    State& s = *state_;
    if (s.fd < 0 || s.failed)
        return false;
    if (!os::WriteAll(s.fd, bytes))
        s.failed = true;
    return !s.failed;
}

WriteStatus AtomicFileWriter::commit()
{
    State& s = *state_;
    if (openStatus_ != WriteStatus::Ok || s.done)
        return openStatus_ != WriteStatus::Ok ? openStatus_ : WriteStatus::WriteFailed;
    if (s.inPlace) {
        const bool closed = ::close(s.fd) == 0;
        s.fd = -1;
        s.done = true;
        return (!s.failed && closed) ? WriteStatus::Ok : WriteStatus::WriteFailed;
    }
    if (s.failed || ::fsync(s.fd) != 0) {
        discard();
        return WriteStatus::WriteFailed;
    }
    const int closeResult = ::close(s.fd);
    s.fd = -1;
    if (closeResult != 0) {
        discard();
        return WriteStatus::WriteFailed;
    }
    if (::rename(s.tempPath.c_str(), s.target.c_str()) != 0) {
        discard();
        return WriteStatus::CannotCreate;
    }
    s.tempPath.clear();
    s.done = true;
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(DirectoryOf(s.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return WriteStatus::Ok;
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
    std::ptrdiff_t n;
    while ((n = os::ReadSome(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

} // namespace torvane
