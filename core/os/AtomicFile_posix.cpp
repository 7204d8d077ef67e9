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

// A descriptor, or the system's reason why none could be had.
struct Opened
{
    int fd = -1;
    os::SystemError error;
};

// What a call that returns a descriptor gave, its reason taken at once.
Opened OpenedOrFailed(int fd)
{
    if (fd < 0)
        return {-1, os::SystemError::Last()};
    return {fd, {}};
}

// A descriptor to write a descriptor's name through. This process's own descriptor is used itself
// (a copy of it), so that its offset and append mode hold: reopening the name would start at the
// beginning of the file. Another process's is opened as the file it names, a regular file for
// appending, so that nothing in it is overwritten.
Opened OpenDescriptorLink(const std::string& path, const DescriptorLink& link)
{
    if (link.ownProcess) {
        const int flags = ::fcntl(link.descriptor, F_GETFL);
        if (flags < 0)
            return {-1, os::SystemError::Last()};
        // What writing to it would say: not open for writing.
        if ((flags & O_ACCMODE) == O_RDONLY)
            return {-1, os::SystemError(EBADF)};
        return OpenedOrFailed(::fcntl(link.descriptor, F_DUPFD_CLOEXEC, 0));
    }
    struct stat st;
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return OpenedOrFailed(::open(path.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_APPEND : 0)));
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

Opened CreateNamedTemporary(const std::string& folder, std::string& tempPath)
{
    Opened created;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameIn(folder);
        const os::TemporaryFileChange change;
        created =
            OpenedOrFailed(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (created.fd >= 0) {
            os::SetTemporaryFileName(tempPath);
            return created;
        }
        if (created.error.code() != EEXIST)
            break;
    }
    tempPath.clear();
    return created;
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
// Returns the system's reason when it cannot.
os::SystemError LinkUnnamedTemporary(int fd, const std::string& folder, std::string& tempPath)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    os::SystemError error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameIn(folder);
        const os::TemporaryFileChange change;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            os::SetTemporaryFileName(tempPath);
            return {};
        }
        error = os::SystemError::Last();
        if (error.code() != EEXIST)
            break;
    }
    tempPath.clear();
    return error;
}

} // namespace

struct AtomicFileWriter::State
{
    std::string target;   // the given name with symbolic links resolved
    std::string tempPath; // empty while the temporary file has no name
    int fd = -1;
    bool unnamed = false;
    bool inPlace = false;
    os::SystemError writeError; // the first failed write's
    bool done = false;

    FileResult open(std::string path, TargetPolicy policy);
};

FileResult AtomicFileWriter::State::open(std::string path, TargetPolicy policy)
{
    ResolvedName resolved = ResolveLinks(std::move(path));
    target = std::move(resolved.path);
    const bool othersInPlace = policy == TargetPolicy::WriteOthersInPlace;
    const auto refused = [](os::SystemError reason) {
        return FileResult{FileStatus::CannotCreate, reason};
    };
    if (resolved.descriptor) {
        inPlace = true;
        // Not a regular file, which is all this writer may replace.
        if (!othersInPlace)
            return refused({});
        const Opened opened = OpenDescriptorLink(target, *resolved.descriptor);
        fd = opened.fd;
        return fd < 0 ? refused(opened.error) : FileResult{};
    }
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // Only a file that is really missing may be created: after a link loop (ELOOP) the rename
    // would put a plain file in place of one of the links.
    if (!exists) {
        const os::SystemError error = os::SystemError::Last();
        if (!error.isMissingFile())
            return refused(error);
    }
    if (exists && S_ISDIR(st.st_mode))
        return refused(os::SystemError(EISDIR)); // what opening it for writing would say
    if (exists && !S_ISREG(st.st_mode)) {
        inPlace = true;
        // Never opened unless asked for: opening a FIFO for writing waits for a reader.
        if (!othersInPlace)
            return refused({});
        const Opened opened =
            OpenedOrFailed(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        fd = opened.fd;
        return fd < 0 ? refused(opened.error) : FileResult{};
    }
    if (exists) {
        // A rename needs only the folder's permission; the file's own must be asked separately.
        const Opened probe =
            OpenedOrFailed(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (probe.fd < 0)
            return refused(probe.error);
        ::close(probe.fd);
    }
    const std::string folder = DirectoryOf(target);
    fd = CreateUnnamedTemporary(folder);
    unnamed = fd >= 0;
    if (!unnamed) {
        const Opened created = CreateNamedTemporary(folder, tempPath);
        fd = created.fd;
        if (fd < 0)
            return refused(created.error);
    }
    if (exists) {
        // Best effort: only a privileged process may give the file back to its owner.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        ::fchmod(fd, st.st_mode & 07777);
    }
    return {};
}

AtomicFileWriter::AtomicFileWriter(std::string path, TargetPolicy policy)
    : state_(std::make_unique<State>())
{
    opened_ = state_->open(std::move(path), policy);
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
    if (s.fd < 0 || s.writeError.failed())
        return false;
    s.writeError = os::WriteAll(s.fd, bytes);
    return !s.writeError.failed();
}

FileResult AtomicFileWriter::commit()
{
    State& s = *state_;
    if (!opened_.ok())
        return opened_;
    if (s.done)
        return {FileStatus::WriteFailed, {}}; // committed or discarded before
    const auto fail = [this](FileStatus status, os::SystemError reason) {
        discard();
        return FileResult{status, reason};
    };
    if (s.inPlace) {
        const os::SystemError closed = os::CloseFile(s.fd);
        s.fd = -1;
        s.done = true;
        if (s.writeError.failed() || closed.failed())
            return {FileStatus::WriteFailed, s.writeError.failed() ? s.writeError : closed};
        return {};
    }
    if (s.writeError.failed())
        return fail(FileStatus::WriteFailed, s.writeError);
    if (::fsync(s.fd) != 0)
        return fail(FileStatus::WriteFailed, os::SystemError::Last());
    const std::string folder = DirectoryOf(s.target);
    // A rename needs a name: the unnamed file gets one only now, for the moment until the rename.
    if (s.unnamed) {
        const os::SystemError linked = LinkUnnamedTemporary(s.fd, folder, s.tempPath);
        if (linked.failed())
            return fail(FileStatus::CannotCreate, linked);
    }
    const os::SystemError closed = os::CloseFile(s.fd);
    s.fd = -1;
    if (closed.failed())
        return fail(FileStatus::WriteFailed, closed);
    {
        const os::TemporaryFileChange change;
        if (::rename(s.tempPath.c_str(), s.target.c_str()) != 0)
            return fail(FileStatus::CannotCreate, os::SystemError::Last());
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
    return {};
}

FileResult ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Opening a FIFO for reading would wait for a writer; O_NONBLOCK lets the check below see it.
    const Opened opened = OpenedOrFailed(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (opened.fd < 0)
        return {FileStatus::CannotOpen, opened.error};
    const int fd = opened.fd;
    const auto fail = [fd](FileStatus status, os::SystemError reason) {
        ::close(fd);
        return FileResult{status, reason};
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(FileStatus::CannotOpen, os::SystemError::Last());
    if (S_ISDIR(st.st_mode))
        return fail(FileStatus::CannotOpen, os::SystemError(EISDIR)); // what reading would say
    if (!S_ISREG(st.st_mode))
        return fail(FileStatus::CannotOpen, {});
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(FileStatus::CannotOpen, os::SystemError::Last());
    std::string read;
    if (st.st_size > 0)
        read.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const os::ReadResult piece = os::ReadSome(fd, chunk, sizeof chunk);
        if (piece.error.failed())
            return fail(FileStatus::CannotRead, piece.error);
        if (piece.count == 0)
            break;
        read.append(chunk, piece.count);
    }
    ::close(fd);
    bytes = std::move(read);
    return {};
}

} // namespace torvane
