#include "core/AtomicFile.h"
#include "core/os/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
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

// A name in /proc/<pid>/fd (reached as /proc/self/fd/N, /dev/fd/N, /dev/stdout and the like):
// the descriptor an open file has in a process, not a file of its own.
struct DescriptorLink
{
    bool ownProcess = false;
    int descriptor = -1;
};

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<DescriptorLink> DescriptorLinkOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    const std::string name = BaseNameOf(path);
    if (!AllDigits(name))
        return std::nullopt;
    char real[PATH_MAX];
    if (::realpath(DirectoryOf(path).c_str(), real) == nullptr)
        return std::nullopt;
    // /proc/<pid>/fd, or /proc/<pid>/task/<tid>/fd for one thread's view of the same table.
    std::string_view folder(real);
    constexpr std::string_view kProc = "/proc/";
    constexpr std::string_view kFd = "/fd";
    if (!folder.starts_with(kProc) || !folder.ends_with(kFd))
        return std::nullopt;
    folder = folder.substr(kProc.size(), folder.size() - kProc.size() - kFd.size());
    const std::string_view process = folder.substr(0, folder.find('/'));
    const std::string_view rest = folder.substr(process.size());
    if (!AllDigits(process) ||
        !(rest.empty() || (rest.starts_with("/task/") && AllDigits(rest.substr(6)))))
        return std::nullopt;
    return DescriptorLink{std::stol(std::string(process)) == ::getpid(), std::stoi(name)};
}

struct ResolvedName
{
    std::string path;
    std::optional<DescriptorLink> descriptor; // set when the links led to a descriptor's name
};

// Follows symbolic links to the file that would really be written, also when the last link
// dangles (the file it names is then created). Stops at the name of an open descriptor, whose
// link names the file only as it was opened. Gives up on loops the way the system does.
ResolvedName ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        if (auto descriptor = DescriptorLinkOf(path))
            return {std::move(path), descriptor};
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {std::move(path), std::nullopt};
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return {std::move(path), std::nullopt};
        target.resize(static_cast<std::size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : DirectoryOf(path) + "/" + target;
    }
    return {std::move(path), std::nullopt};
}

// A descriptor to write a descriptor's name through, or -1. This process's own descriptor is
// used itself (a copy of it), so that its offset and append mode hold: reopening the name would
// start at the beginning of the file. Another process's is opened as the file it names, a
// regular file for appending, so that nothing in it is overwritten.
int OpenDescriptorLink(const std::string& path, const DescriptorLink& link)
{
    if (link.ownProcess) {
        const int flags = ::fcntl(link.descriptor, F_GETFL);
        if (flags < 0)
            return -1;
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF; // the reason the caller reports: not open for writing
            return -1;
        }
        return ::fcntl(link.descriptor, F_DUPFD_CLOEXEC, 0);
    }
    struct stat st;
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_APPEND : 0));
}

// A short name of its own, never derived from the target's: the target's name may already use
// the whole of the 255 bytes a name may have.
std::string TemporaryNameIn(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    const auto tick = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return folder + "/.torvane-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           "-" + std::to_string(tick % 1000000) + ".tmp";
}

int CreateNamedTemporary(const std::string& folder, std::string& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameIn(folder);
        const os::TemporaryFileChange change;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            os::SetTemporaryFileName(tempPath);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return -1;
}

// A file in folder that has no name until it is linked in; -1 where the system or the file
// system has none (EOPNOTSUPP, EISDIR, EINVAL from older kernels) or where /proc, which links it
// in, is missing.
int CreateUnnamedTemporary(const std::string& folder)
{
#if defined(O_TMPFILE)
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

// Gives an unnamed file a short name in folder, published for removal on an interruption.
bool LinkUnnamedTemporary(int fd, const std::string& folder, std::string& tempPath)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameIn(folder);
        const os::TemporaryFileChange change;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            os::SetTemporaryFileName(tempPath);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return false;
}

} // namespace

struct AtomicFileWriter::State
{
    std::string target;   // the given name with symbolic links resolved
    std::string tempPath; // empty while the temporary file has no name
    int fd = -1;
    bool unnamed = false;
    bool inPlace = false;
    bool failed = false;
    bool done = false;
};

AtomicFileWriter::AtomicFileWriter(std::string path, TargetPolicy policy)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    ResolvedName resolved = ResolveLinks(std::move(path));
    s.target = std::move(resolved.path);
    const bool othersInPlace = policy == TargetPolicy::WriteOthersInPlace;
    if (resolved.descriptor) {
        s.inPlace = true;
        if (!othersInPlace)
            errno = EINVAL; // not a regular file, which is all this writer may replace
        s.fd = othersInPlace ? OpenDescriptorLink(s.target, *resolved.descriptor) : -1;
        if (s.fd < 0)
            openStatus_ = WriteStatus::CannotCreate;
        return;
    }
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
        // Never opened unless asked for: opening a FIFO for writing waits for a reader.
        s.fd = othersInPlace ? ::open(s.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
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
    const std::string folder = DirectoryOf(s.target);
    s.fd = CreateUnnamedTemporary(folder);
    s.unnamed = s.fd >= 0;
    if (!s.unnamed)
        s.fd = CreateNamedTemporary(folder, s.tempPath);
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
    if (!s.tempPath.empty()) {
        const os::TemporaryFileChange change;
        ::unlink(s.tempPath.c_str());
        os::SetTemporaryFileName({});
        s.tempPath.clear();
    }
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
    const std::string folder = DirectoryOf(s.target);
    // A rename needs a name: the unnamed file gets one only now, for the moment until the rename.
    if (s.unnamed && !LinkUnnamedTemporary(s.fd, folder, s.tempPath)) {
        discard();
        return WriteStatus::CannotCreate;
    }
    const int closeResult = ::close(s.fd);
    s.fd = -1;
    if (closeResult != 0) {
        discard();
        return WriteStatus::WriteFailed;
    }
    {
        const os::TemporaryFileChange change;
        if (::rename(s.tempPath.c_str(), s.target.c_str()) != 0) {
            discard();
            return WriteStatus::CannotCreate;
        }
        os::SetTemporaryFileName({});
    }
    s.tempPath.clear();
    s.done = true;
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return WriteStatus::Ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // Opening a FIFO for reading would wait for a writer; O_NONBLOCK lets the check below see it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    std::ptrdiff_t n;
    while ((n = os::ReadSome(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

} // namespace torvane
