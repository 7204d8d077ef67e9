#include "core/AtomicFile.h"
#include "core/KeptCopy.h"
#include "core/os/AtomicFileState.h"
#include "core/os/File.h"
#include "core/os/Folders.h"
#include "core/os/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace {

std::string DirectoryOf(const std::string& path)
{
    return std::string(os::FolderOf(path).value_or("."));
}

std::string BaseNameOf(const std::string& path)
{
    return std::string(os::FileNameOf(path));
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

Opened CreateNamedTemporary(const std::string& folder, mode_t mode, std::string& tempPath)
{
    Opened created;
    for (int attempt = 0; attempt < os::kTemporaryNameAttempts; ++attempt) {
        tempPath = TemporaryNameIn(folder);
        const os::TemporaryFileChange change;
        created =
            OpenedOrFailed(::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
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
int CreateUnnamedTemporary(const std::string& folder, mode_t mode)
{
#if defined(O_TMPFILE)
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)mode;
    return -1;
#endif
}

// A new file in folder, open for reading and writing: unnamed where the system allows (unnamed is
// then set), else under a short hidden name (tempPath), published for removal on an interruption.
// mode is less the umask, as for any new file, or follows the folder's default access list.
Opened CreateTemporaryIn(const std::string& folder, mode_t mode, std::string& tempPath,
                         bool& unnamed)
{
    const int fd = CreateUnnamedTemporary(folder, mode);
    unnamed = fd >= 0;
    if (unnamed)
        return {fd, {}};
    return CreateNamedTemporary(folder, mode, tempPath);
}

// Gives an unnamed file a short name in folder, published for removal on an interruption.
// Returns the system's reason when it cannot.
os::SystemError LinkUnnamedTemporary(int fd, const std::string& folder, std::string& tempPath)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    os::SystemError error;
    for (int attempt = 0; attempt < os::kTemporaryNameAttempts; ++attempt) {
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

// A private file outside the target's folder ($TMPDIR, else /tmp), gone with the process: unnamed,
// or removed as soon as it is made.
Opened CreateFileElsewhere()
{
    const char* const variable = std::getenv("TMPDIR");
    const std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
#if defined(O_TMPFILE)
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return {unnamed, {}};
#endif
    std::string name = folder + "/.torvane-XXXXXX";
    // Its name lives only for this step, which no interruption cuts in two.
    const os::TemporaryFileChange change;
    const Opened created = OpenedOrFailed(::mkostemp(name.data(), O_CLOEXEC));
    if (created.fd >= 0)
        ::unlink(name.c_str());
    return created;
}

// The names of a file's extended attributes; false when they cannot be listed. A file system
// without extended attributes lists none.
bool ListAttributes(int fd, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t listed = ::flistxattr(fd, list.data(), list.size());
        if (listed < 0) {
            if (errno == ERANGE)
                continue; // one was added meanwhile
            return false;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return true;
    }
}

enum class Attribute { Read, Missing, Unreadable };

Attribute ReadAttribute(int fd, const std::string& name, std::string& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (read >= 0) {
                value.resize(static_cast<std::size_t>(read));
                return Attribute::Read;
            }
        }
        if (errno == ERANGE)
            continue; // it grew meanwhile
        return errno == ENODATA ? Attribute::Missing : Attribute::Unreadable;
    }
}

// Gives the file to exactly the extended attributes of the file from, copied as they are: its
// access control list (system.posix_acl_access) among them, and none that from lacks (a list the
// new file took from its folder's default). False when one cannot be read, set or removed.
bool CopyExtendedAttributes(int from, int to)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListAttributes(from, wanted) || !ListAttributes(to, present))
        return false;
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    std::string value;
    std::string current;
    for (const std::string& name : wanted) {
        const Attribute read = ReadAttribute(from, name, value);
        if (read == Attribute::Unreadable)
            return false;
        if (read == Attribute::Missing ||
            (ReadAttribute(to, name, current) == Attribute::Read && current == value))
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Gives the new file fresh everything the old file (open as old, described by st) has besides its
// content: owner and group, extended attributes and mode, in that order, because a change of owner
// clears the set-user-ID and set-group-ID bits, and a mode set after the access control list keeps
// the list's mask as it was. False unless every one of them is exactly the old file's: the process
// may not give them (another owner's file, a group the user is not in) or the file system refuses.
bool KeepAttributes(int old, const struct stat& st, int fresh)
{
    struct stat now;
    if (::fstat(fresh, &now) != 0)
        return false;
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(fresh, st.st_uid, st.st_gid) != 0)
        return false;
    if (!CopyExtendedAttributes(old, fresh) || ::fchmod(fresh, st.st_mode & 07777) != 0 ||
        ::fstat(fresh, &now) != 0)
        return false;
    return now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
           (now.st_mode & 07777) == (st.st_mode & 07777);
}

// What a rename over the target may meet that writing it in place does not: a target that is a
// mount point (a file bound into a container), or a sticky folder that lets only the owner
// replace the file.
bool InPlaceGetsPast(os::SystemError renameError)
{
    const int code = renameError.code();
    return code == EBUSY || code == EXDEV || code == EPERM || code == EACCES;
}

// Flushes a folder, so that a name just given or taken there is on disk; a failure leaves the
// files themselves whole either way.
void FlushFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Copies every byte of the file open as from, from its first, to the end of the file open as to.
os::SystemError CopyBytes(int from, int to)
{
    std::vector<char> piece(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t read = ::pread(from, piece.data(), piece.size(), at);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return os::SystemError::Last();
        if (read == 0)
            return {};
        if (const os::SystemError error =
                os::WriteAll(to, std::string_view(piece.data(), static_cast<std::size_t>(read)));
            error.failed())
            return error;
        at += read;
    }
}

// Gives the file open as fd (an unnamed one, or one named tempPath) the name name, never taking
// the place of a file that has it already.
os::SystemError NameWithoutReplacing(int fd, bool unnamed, const std::string& tempPath,
                                     const std::string& name)
{
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return os::SystemError::Last();
        return {};
    }
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // Only a file system that knows no such rename is tried the other way.
    if (errno != EINVAL && errno != ENOSYS)
        return os::SystemError::Last();
#endif
    if (::link(tempPath.c_str(), name.c_str()) != 0)
        return os::SystemError::Last();
    ::unlink(tempPath.c_str());
    return {};
}

// Lets those who may read the target read a file made private to the writer (a copy of the
// target's content, or its record): the file gets the target's owner and group where the writer
// may give them (root either, anyone else a group of their own), and the target's rights to read
// for its group (where it got the group) and for others. Its owner, the target's or the writer,
// reads and writes it; nobody else may change it. So where nothing can be given, it stays private
// to the writer.
void ShareAsTheTarget(int fd, const struct stat& target)
{
    if (::fchown(fd, target.st_uid, target.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return;
    mode_t mode = 0600 | (target.st_mode & 0044);
    if (now.st_gid != target.st_gid)
        mode &= ~mode_t{0040};
    (void)::fchmod(fd, mode);
}

os::FileIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Forgets the name of a temporary file made beside a copy (empty when it had none) and publishes
// the writer's own staged file's name (stagedPath) for removal again.
void DropTemporaryName(const std::string& tempPath, const std::string& stagedPath)
{
    const os::TemporaryFileChange change;
    if (!tempPath.empty())
        ::unlink(tempPath.c_str());
    os::SetTemporaryFileName(stagedPath);
}

// The copy a write in place keeps of the target's content, and the record that makes it Torvane's,
// held (recordFd) while the write runs.
struct KeptCopy
{
    std::string copy;
    std::string record;
    int recordFd = -1;
};

// Writes the record of a copy to a new file named name in folder, flushed to disk with its folder
// before it takes the name. The record is held from before it has its name until the write is
// over (heldFd), so that no reader takes the copy of a write still running for one left over.
os::SystemError WriteCopyRecord(const std::string& folder, const std::string& name,
                                const CopyRecord& record, const struct stat& target,
                                const std::string& stagedPath, int& heldFd)
{
    std::string tempPath;
    bool unnamed = false;
    const Opened file = CreateTemporaryIn(folder, 0600, tempPath, unnamed);
    if (file.fd < 0)
        return file.error;
    os::SystemError error;
    struct stat own;
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(file.fd, &own) != 0)
        error = os::SystemError::Last();
    if (!error.failed())
        error =
            os::WriteAll(file.fd, CopyRecordText(record, static_cast<std::uint64_t>(own.st_dev)));
    if (!error.failed()) {
        ShareAsTheTarget(file.fd, target);
        if (::fsync(file.fd) != 0)
            error = os::SystemError::Last();
    }
    if (!error.failed())
        error = NameWithoutReplacing(file.fd, unnamed, tempPath, name);
    DropTemporaryName(tempPath, stagedPath);
    if (error.failed()) {
        ::close(file.fd);
        return error;
    }
    FlushFolder(folder);
    heldFd = file.fd;
    return {};
}

void RemoveKeptCopy(KeptCopy& kept)
{
    // The copy first: a record left without its copy names nothing.
    ::unlink(kept.copy.c_str());
    ::unlink(kept.record.c_str());
    FlushFolder(DirectoryOf(kept.copy));
    ::close(kept.recordFd);
    kept.recordFd = -1;
}

// Whether a file, or a link, has the name already. (A folder that cannot be searched says so when
// the copy is made there.)
bool NameTaken(const std::string& name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

// Writes a whole copy of the file open as source (the target, described by target and named
// fullTarget) to a new file named name, and its record beside it. Each is flushed to disk with its
// folder before it takes its name, the record first, so that a copy found under its name is always
// whole and always has its record. A name that a file has already, whoever's it is, is left to it.
// stagedPath is the writer's own temporary file's name, published again for removal afterwards.
os::SystemError CopyToNewFile(int source, const std::string& name, const struct stat& target,
                              const std::string& fullTarget, const std::string& stagedPath,
                              KeptCopy& kept)
{
    const std::string folder = DirectoryOf(name);
    const std::string record = RecordNameOf(name);
    os::MakeFolders(folder); // the user's state folder may not exist yet; the open tells why
    // A record this target's earlier write left without its copy names nothing: its name is free
    // again. (Only a writer in place of this target, which has its turn now, removes one.)
    if (CopyStateOf(name, IdentityOf(target)) == CopyState::Stale)
        ::unlink(record.c_str());
    if (NameTaken(name) || NameTaken(record))
        return os::SystemError(EEXIST);
    std::string tempPath;
    bool unnamed = false;
    const Opened copy = CreateTemporaryIn(folder, 0600, tempPath, unnamed);
    if (copy.fd < 0)
        return copy.error;
    os::SystemError error = CopyBytes(source, copy.fd);
    struct stat copied;
    if (!error.failed()) {
        ShareAsTheTarget(copy.fd, target);
        if (::fsync(copy.fd) != 0 || ::fstat(copy.fd, &copied) != 0)
            error = os::SystemError::Last();
    }
    int recordFd = -1;
    if (!error.failed())
        error = WriteCopyRecord(folder, record,
                                {IdentityOf(target), IdentityOf(copied),
                                 static_cast<std::uint64_t>(copied.st_size), fullTarget},
                                target, stagedPath, recordFd);
    if (!error.failed()) {
        error = NameWithoutReplacing(copy.fd, unnamed, tempPath, name);
        if (error.failed()) {
            ::unlink(record.c_str());
            ::close(recordFd);
        }
    }
    ::close(copy.fd);
    DropTemporaryName(tempPath, stagedPath);
    if (error.failed())
        return error;
    FlushFolder(folder);
    kept = {name, record, recordFd};
    return {};
}

// Makes the copy of the target's old content that a write in place keeps on disk until the new
// content is, with its record: under the first of BackupNamesOf that takes it. Returns the reason
// of the last place tried when none does.
os::SystemError MakeBackupCopy(const std::string& target, const std::string& fullTarget,
                               const struct stat& targetStat, const std::string& stagedPath,
                               KeptCopy& kept)
{
    const Opened source = OpenedOrFailed(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return source.error;
    os::SystemError error;
    for (const std::string& name : BackupNamesOf(fullTarget)) {
        error = CopyToNewFile(source.fd, name, targetStat, fullTarget, stagedPath, kept);
        if (!error.failed())
            break;
    }
    ::close(source.fd);
    return error;
}

// Writes the staged content over the target from its first byte and cuts the target to the new
// length, then flushes it to disk. touched tells whether a byte of the target may have changed.
FileResult Overwrite(int staged, int target, off_t length, bool& touched)
{
    const auto failed = [] { return FileResult{FileStatus::WriteFailed, os::SystemError::Last()}; };
    std::vector<char> piece(std::size_t{1} << 20);
    for (off_t at = 0; at < length;) {
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<off_t>(length - at, static_cast<off_t>(piece.size())));
        const ssize_t read = ::pread(staged, piece.data(), wanted, at);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return read < 0 ? failed() : FileResult{FileStatus::WriteFailed, os::SystemError(EIO)};
        for (ssize_t written = 0; written < read;) {
            const ssize_t n = ::pwrite(target, piece.data() + written,
                                       static_cast<std::size_t>(read - written), at + written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed();
            touched = touched || n > 0;
            written += n;
        }
        at += read;
    }
    touched = true;
    if (::ftruncate(target, length) != 0 || ::fsync(target) != 0)
        return failed();
    return {};
}

struct State final : os::AtomicFileState
{
    enum class Way {
        Replace, // the new content goes to a temporary file that is renamed over the target
        InPlace, // it is staged in a temporary file, then written over the target's own bytes
        Direct,  // it goes straight to what the target names (a device, a descriptor)
    };

    std::string resolvedPath; // the given name with symbolic links resolved
    std::string fullTarget;   // the same from the root, for the names of its copies
    std::string folder;       // the target's
    std::string tempPath;     // the temporary file's name while it has one
    int fd = -1;              // where write() puts the bytes
    int targetFd = -1;        // an existing target, open for writing in place
    int turnFd = -1;          // the same, locked while this writer's turn at it lasts
    Way way = Way::Replace;
    bool unnamed = false;

    ~State() override;
    os::NativeFile output() const override { return fd; }
    const std::string& target() const override { return fullTarget; }
    FileResult finish(std::string& keptCopy) override;

    FileResult open(std::string path, TargetPolicy policy);
    FileResult stage();
    FileResult replace(std::string& keptCopy);
    FileResult takeTurn();
    FileResult writeInPlace(std::string& keptCopy);
    void removeTemporary();
};

// The name from the root, its folder's links followed, so that one file has one such name.
std::string FullNameOf(const std::string& path)
{
    char real[PATH_MAX];
    if (::realpath(DirectoryOf(path).c_str(), real) == nullptr)
        return {};
    const std::string folder(real);
    return (folder == "/" ? folder : folder + "/") + BaseNameOf(path);
}

FileResult State::open(std::string path, TargetPolicy policy)
{
    ResolvedName resolved = ResolveLinks(std::move(path));
    resolvedPath = std::move(resolved.path);
    folder = DirectoryOf(resolvedPath);
    const bool othersInPlace = policy == TargetPolicy::WriteOthersInPlace;
    const auto refused = [](os::SystemError reason) {
        return FileResult{FileStatus::CannotCreate, reason};
    };
    if (resolved.descriptor) {
        way = Way::Direct;
        // Not a regular file, which is all this writer may replace.
        if (!othersInPlace)
            return refused({});
        const Opened opened = OpenDescriptorLink(resolvedPath, *resolved.descriptor);
        fd = opened.fd;
        return fd < 0 ? refused(opened.error) : FileResult{};
    }
    struct stat st;
    if (::stat(resolvedPath.c_str(), &st) != 0) {
        // Only a file that is really missing may be created: after a link loop (ELOOP) the rename
        // would put a plain file in place of one of the links.
        const os::SystemError error = os::SystemError::Last();
        if (!error.isMissingFile())
            return refused(error);
        fullTarget = FullNameOf(resolvedPath);
        // Made as the system makes any new file: its mode less the umask, or as the folder's
        // default access list says.
        const Opened created = CreateTemporaryIn(folder, 0666, tempPath, unnamed);
        fd = created.fd;
        return fd < 0 ? refused(created.error) : FileResult{};
    }
    if (S_ISDIR(st.st_mode))
        return refused(os::SystemError(EISDIR)); // what opening it for writing would say
    if (!S_ISREG(st.st_mode)) {
        way = Way::Direct;
        // Never opened unless asked for: opening a FIFO for writing waits for a reader.
        if (!othersInPlace)
            return refused({});
        const Opened opened =
            OpenedOrFailed(::open(resolvedPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        fd = opened.fd;
        return fd < 0 ? refused(opened.error) : FileResult{};
    }
    fullTarget = FullNameOf(resolvedPath);
    // A rename needs only the folder's permission; the file's own is asked here, and the file is
    // kept open in case it is written in place.
    const Opened opened =
        OpenedOrFailed(::open(resolvedPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (opened.fd < 0)
        return refused(opened.error);
    targetFd = opened.fd;
    // A replacement must keep everything the old file had but its content. Where it cannot, the
    // file is written in place, as vim's backupcopy=auto does: a file with other names (hard
    // links), which a new file would split from; a folder that takes no new file; another owner's
    // file, a group the user is not in, extended attributes that cannot be set on a new file.
    if (st.st_nlink == 1) {
        const Opened created = CreateTemporaryIn(folder, 0600, tempPath, unnamed);
        fd = created.fd;
        if (fd >= 0 && KeepAttributes(targetFd, st, fd))
            return {};
        removeTemporary();
    }
    return stage();
}

// Makes the file the content is staged in before it is written in place: private to the owner,
// in the target's folder where it may be, else elsewhere.
FileResult State::stage()
{
    way = Way::InPlace;
    Opened staged = CreateTemporaryIn(folder, 0600, tempPath, unnamed);
    if (staged.fd < 0)
        staged = CreateFileElsewhere();
    fd = staged.fd;
    if (fd < 0)
        return {FileStatus::CannotCreate, staged.error};
    return {};
}

void State::removeTemporary()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!tempPath.empty()) {
        const os::TemporaryFileChange change;
        ::unlink(tempPath.c_str());
        os::SetTemporaryFileName({});
        tempPath.clear();
    }
    unnamed = false;
}

State::~State()
{
    removeTemporary();
    if (targetFd >= 0)
        ::close(targetFd);
    if (turnFd >= 0)
        ::close(turnFd);
}

// Flushes the temporary file, names it if it has no name, and renames it over the target. Where
// the rename is refused in a way a write in place is not, the target is written in place from
// the temporary file instead.
FileResult State::replace(std::string& keptCopy)
{
    if (::fsync(fd) != 0)
        return {FileStatus::WriteFailed, os::SystemError::Last()};
    // A rename needs a name: the unnamed file gets one only now, for the moment until the rename.
    if (unnamed) {
        const os::SystemError linked = LinkUnnamedTemporary(fd, folder, tempPath);
        if (linked.failed())
            return {FileStatus::CannotCreate, linked};
        unnamed = false;
    }
    os::SystemError renameError;
    {
        const os::TemporaryFileChange change;
        if (::rename(tempPath.c_str(), resolvedPath.c_str()) == 0) {
            os::SetTemporaryFileName({});
            tempPath.clear();
        } else {
            renameError = os::SystemError::Last();
        }
    }
    if (renameError.failed()) {
        if (targetFd < 0 || !InPlaceGetsPast(renameError))
            return {FileStatus::CannotCreate, renameError};
        way = Way::InPlace;
        return writeInPlace(keptCopy);
    }
    const os::SystemError closed = os::CloseFile(fd);
    fd = -1;
    if (closed.failed())
        return {FileStatus::WriteFailed, closed};
    // Make the rename itself durable; a failure here leaves a complete file either way.
    FlushFolder(folder);
    return {};
}

// Waits until no other write in place of the target runs, within kInPlaceTurnWait; the turn then
// lasts until turnFd is closed. The lock is taken on a descriptor of its own, so that the target's
// descriptor can be closed (its close may be the first to report that the bytes did not reach the
// disk) while the turn goes on until the copy is removed. Waiting leaves everything as it was, so
// an interruption may end it.
FileResult State::takeTurn()
{
    turnFd = ::fcntl(targetFd, F_DUPFD_CLOEXEC, 0);
    if (turnFd < 0)
        return {FileStatus::CannotCreate, os::SystemError::Last()};
    const auto deadline = std::chrono::steady_clock::now() + kInPlaceTurnWait;
    for (;;) {
        if (::flock(turnFd, LOCK_EX | LOCK_NB) == 0)
            return {};
        const os::SystemError error = os::SystemError::Last();
        if (error.code() == EINTR)
            continue;
        // A file system that keeps no locks (ENOLCK) leaves no way to take turns: refused.
        if (error.code() != EWOULDBLOCK)
            return {FileStatus::CannotCreate, error};
        if (std::chrono::steady_clock::now() >= deadline)
            return {FileStatus::InUse, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Writes the staged content over the target's own bytes in this writer's turn, with a whole copy
// of the old content and its record on disk from before the first byte changes until the new
// content is flushed. The new length is reserved first where the file system can, so that a full
// disk is met before a byte of the target changes. An interruption waits for the end, so that it
// never leaves the target half rewritten; a process killed meanwhile leaves the copy, under a name
// the user is told.
FileResult State::writeInPlace(std::string& keptCopy)
{
    if (const FileResult turn = takeTurn(); !turn.ok())
        return turn;
    const os::TemporaryFileChange uninterrupted;
    struct stat st;
    struct stat target;
    if (::fstat(fd, &st) != 0 || ::fstat(targetFd, &target) != 0)
        return {FileStatus::WriteFailed, os::SystemError::Last()};
    const off_t length = st.st_size;
    KeptCopy kept;
    if (const os::SystemError error =
            MakeBackupCopy(resolvedPath, fullTarget, target, tempPath, kept);
        error.failed())
        return {FileStatus::CannotCreate, error};
#if defined(FALLOC_FL_KEEP_SIZE)
    // The size stays as it is until the write, so that a refused reservation changes nothing.
    if (length > 0 && ::fallocate(targetFd, FALLOC_FL_KEEP_SIZE, 0, length) != 0) {
        const os::SystemError error = os::SystemError::Last();
        if (error.code() != EOPNOTSUPP && error.code() != ENOSYS && error.code() != EINVAL) {
            RemoveKeptCopy(kept);
            return {FileStatus::WriteFailed, error};
        }
    }
#endif
    bool touched = false;
    FileResult result = Overwrite(fd, targetFd, length, touched);
    // Written in place, the target is done with only once it is closed without an error.
    if (result.ok()) {
        result.reason = os::CloseFile(targetFd);
        if (result.reason.failed())
            result.status = FileStatus::WriteFailed;
    } else {
        ::close(targetFd);
    }
    targetFd = -1;
    if (result.ok() || !touched) {
        RemoveKeptCopy(kept);
    } else {
        // The write is over: its record, let go, makes the copy a left-over one.
        keptCopy = kept.copy;
        ::close(kept.recordFd);
    }
    ::close(turnFd);
    turnFd = -1;
    return result;
}

FileResult State::finish(std::string& keptCopy)
{
    if (way == Way::Direct) {
        const os::SystemError closed = os::CloseFile(fd);
        fd = -1;
        if (closed.failed())
            return {FileStatus::WriteFailed, closed};
        return {};
    }
    return way == Way::Replace ? replace(keptCopy) : writeInPlace(keptCopy);
}

} // namespace

std::unique_ptr<os::AtomicFileState> os::OpenAtomicFile(std::string path, TargetPolicy policy,
                                                        FileResult& opened)
{
    auto state = std::make_unique<State>();
    opened = state->open(std::move(path), policy);
    return state;
}

std::string os::WrittenFileOf(const std::string& path)
{
    const ResolvedName resolved = ResolveLinks(path);
    if (resolved.descriptor)
        return {};
    const std::string full = FullNameOf(resolved.path);
    return full.empty() ? resolved.path : full;
}

} // namespace torvane
