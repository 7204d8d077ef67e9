#pragma once

// Helpers for tests that stage files, refused writes and full disks.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace torvane::testing {

// Names are UTF-8 throughout, as the program keeps them; these convert for the standard library,
// whose narrow names on Windows are in the ANSI code page.
inline std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// A fresh folder that is removed with everything in it (links are removed, not followed).
class TempDir
{
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // The folder is made in base instead of the system's temporary folder.
    explicit TempDir(const std::filesystem::path& base)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = base / ("torvane-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                path_ = Utf8Of(candidate);
        }
        if (path_.empty())
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir()
    {
#ifndef _WIN32
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
#endif
        std::error_code ignored;
        std::filesystem::remove_all(PathOf(path_), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const
    {
        return path_;
    }
    std::string file(const std::string& name) const
    {
        return path_ + "/" + name;
    }

#ifndef _WIN32
    // Mounts a tmpfs of the given size on the folder, in a mount namespace of this process's own so
    // that nothing outlives the test. Returns false with the reason where the system forbids it.
    bool mountSmallTmpfs(const char* size, std::string& whyNot)
    {
        static const int kNamespaceError = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return errno;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return errno;
            return 0;
        }();
        if (kNamespaceError != 0) {
            whyNot = std::string("no private mount namespace: ") + std::strerror(kNamespaceError);
            return false;
        }
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            whyNot = std::string("cannot mount tmpfs: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
#endif

private:
    std::string path_;
    bool mounted_ = false;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(dir)))
        names.push_back(Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
// Whether the file system under folder (a UTF-16 name) keeps a name that holds a lone surrogate,
// as NTFS does: asked by making one. Wine's does not, as it keeps every name as a UTF-8 Unix name,
// which a lone surrogate has none of; whyNot then says so, for the skip.
inline bool NamesMayHoldLoneSurrogates(const std::wstring& folder, std::string& whyNot)
{
    const std::wstring probe = folder + L"\\probe-" + wchar_t(0xD800);
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return true;
    }
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    whyNot = "the file system refuses a name with a lone surrogate (error " +
             std::to_string(::GetLastError()) + ")" +
             (wine ? ": wine keeps names as UTF-8 Unix names, which hold none" : "");
    return false;
}
#endif

#ifndef _WIN32
// Permissions, owners and resource limits of POSIX systems.

inline mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st.st_mode;
}

// Runs step in a child process and returns its exit code (step's result; 126 when it threw,
// 127 when setup failed). The child never returns into the test framework.
inline int RunInChild(const std::function<void()>& setup, const std::function<int()>& step)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 127;
        try {
            setup();
            code = 126;
            code = step();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// As RunInChild, with the child unprivileged: when the test runs as root the child becomes the
// user nobody (uid and gid 65534), so that file permissions bind it; otherwise it keeps the
// test's user, whom permissions bind already.
inline int RunUnprivileged(const std::function<int()>& step)
{
    return RunInChild(
        [] {
            if (::geteuid() != 0)
                return;
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                throw std::runtime_error("cannot become nobody");
        },
        step);
}

// Extended attributes through the system calls themselves, so that the tests need no tool. An
// access list is one of them: system.posix_acl_access of a file, system.posix_acl_default (the
// list new files take) of a folder, in the kernel's form.

// One entry of an access list: whose rights (kAcl*, with a user's or group's id) and which (rwx
// as in a mode: 4 read, 2 write, 1 execute).
struct AccessEntry
{
    std::uint16_t tag;
    std::uint16_t rights;
    std::uint32_t id = 0xFFFFFFFF; // the kernel's "no id", for the entries without one
};

inline constexpr std::uint16_t kAclOwner = 0x01;
inline constexpr std::uint16_t kAclUser = 0x02;
inline constexpr std::uint16_t kAclOwningGroup = 0x04;
inline constexpr std::uint16_t kAclMask = 0x10;
inline constexpr std::uint16_t kAclOthers = 0x20;
inline constexpr uid_t kNobody = 65534;

// The kernel's form of an access list: version 2, then each entry's tag, rights and id, little
// endian. REQUIRES: entries sorted by tag, then id, as the kernel takes them.
inline std::string AccessListBytes(const std::vector<AccessEntry>& entries)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const AccessEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.rights, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// The access list that a file or folder of this mode has anyway, with the user nobody given
// rights of his own; the mask (the group bits a mode then shows) grants the owning group's rights
// and nobody's.
inline std::string AccessListForNobody(mode_t mode, std::uint16_t nobodysRights)
{
    const auto bits = [mode](int shift) { return static_cast<std::uint16_t>((mode >> shift) & 7); };
    return AccessListBytes({{kAclOwner, bits(6)},
                            {kAclUser, nobodysRights, kNobody},
                            {kAclOwningGroup, bits(3)},
                            {kAclMask, static_cast<std::uint16_t>(bits(3) | nobodysRights)},
                            {kAclOthers, bits(0)}});
}

// Sets one extended attribute. Returns 0, or the errno of the refusal.
inline int SetAttribute(const std::string& path, const std::string& name, const std::string& value)
{
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// Every extended attribute of the file (its access lists among them), by name.
inline std::map<std::string, std::string> Attributes(const std::string& path)
{
    const auto fail = [&path](const char* what) {
        return std::runtime_error(std::string(what) + " of " + path + ": " + std::strerror(errno));
    };
    const ssize_t listSize = ::listxattr(path.c_str(), nullptr, 0);
    if (listSize < 0)
        throw fail("cannot list the attributes");
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t listed = ::listxattr(path.c_str(), names.data(), names.size());
    if (listed < 0)
        throw fail("cannot list the attributes");
    names.resize(static_cast<std::size_t>(listed));
    std::map<std::string, std::string> attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            throw fail(("cannot read " + name).c_str());
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (read < 0)
            throw fail(("cannot read " + name).c_str());
        value.resize(static_cast<std::size_t>(read));
        attributes[name] = value;
    }
    return attributes;
}

// Why files in folder cannot have access lists, default access lists and user attributes: empty
// when they can. Only a file system without them is a reason; any other refusal throws, since it
// is a fault of the test's staging, not of the place.
inline std::string WhyNoAccessListsIn(const std::string& folder)
{
    const std::string probe = folder + "/.access-list-probe";
    WriteBytes(probe, "");
    const struct
    {
        std::string path;
        const char* name;
        std::string value;
    } attempts[] = {
        {probe, "system.posix_acl_access", AccessListForNobody(0600, 6)},
        {folder, "system.posix_acl_default", AccessListForNobody(0700, 7)},
        {probe, "user.probe", "1"},
    };
    std::string whyNot;
    for (const auto& attempt : attempts) {
        const int error = SetAttribute(attempt.path, attempt.name, attempt.value);
        if (error == ENOTSUP || error == EOPNOTSUPP) {
            whyNot = std::string("its file system takes no ") + attempt.name;
            break;
        }
        if (error != 0)
            throw std::runtime_error(std::string("cannot set ") + attempt.name + " in " + folder +
                                     ": " + std::strerror(error));
    }
    ::removexattr(folder.c_str(), "system.posix_acl_default");
    std::remove(probe.c_str());
    return whyNot;
}

// A fresh folder whose file system holds access lists and user attributes: one in the system's
// temporary folder, or, where that file system lacks them (a tmpfs built without them), one beside
// the test program in the build tree. Null when neither place has them; whyNot then says why, for
// the skip.
inline std::unique_ptr<TempDir> FolderWithAccessLists(std::string& whyNot)
{
    auto temporary = std::make_unique<TempDir>();
    const std::string temporaryReason = WhyNoAccessListsIn(temporary->path());
    if (temporaryReason.empty())
        return temporary;
    const auto buildTree = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    auto beside = std::make_unique<TempDir>(buildTree);
    const std::string besideReason = WhyNoAccessListsIn(beside->path());
    if (besideReason.empty())
        return beside;
    whyNot = "no access lists or user attributes where the test may write: " + temporary->path() +
             ": " + temporaryReason + "; " + beside->path() + ": " + besideReason;
    return nullptr;
}

// A state folder of the user's own ($XDG_STATE_HOME) for the length of a case, given to nobody
// when the test runs as root, so that a copy refused beside the target has a place to go that the
// test can watch.
class UserStateFolder
{
public:
    // home: $XDG_STATE_HOME as it is to be, when not the folder's own.
    explicit UserStateFolder(std::optional<std::string> home = std::nullopt)
    {
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            before_ = before;
        if (::geteuid() == 0 && ::chown(dir_.path().c_str(), 65534, 65534) != 0)
            throw std::runtime_error("cannot give the state folder away");
        ::setenv("XDG_STATE_HOME", home ? home->c_str() : dir_.path().c_str(), 1);
    }
    ~UserStateFolder()
    {
        if (before_)
            ::setenv("XDG_STATE_HOME", before_->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    UserStateFolder(const UserStateFolder&) = delete;
    UserStateFolder& operator=(const UserStateFolder&) = delete;

    // Where the copies go.
    std::string folder() const { return dir_.file("Torvane/backups"); }

    // The copies it holds, with their records.
    std::vector<std::string> copies() const
    {
        struct stat st;
        return ::stat(folder().c_str(), &st) == 0 ? Entries(folder()) : std::vector<std::string>{};
    }

private:
    TempDir dir_;
    std::optional<std::string> before_;
};

// As RunInChild, with files the child writes limited to maxBytes: a write past it fails with
// EFBIG, as a write on a full disk fails.
inline int RunWithFileSizeLimit(rlim_t maxBytes, const std::function<int()>& step)
{
    return RunInChild(
        [maxBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{maxBytes, maxBytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                throw std::runtime_error("setrlimit failed");
        },
        step);
}

#endif

} // namespace torvane::testing
