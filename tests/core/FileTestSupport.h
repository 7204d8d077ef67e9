#pragma once

// Helpers for tests that stage files, refused writes and full disks.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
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
    TempDir()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("torvane-" + std::to_string(random()));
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

// What a shell command prints, or nullopt when it fails: a tool that is missing, a file system
// that refuses what it asks (access lists, extended attributes).
inline std::optional<std::string> CommandOutput(const std::string& command)
{
    FILE* const pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

// A name quoted for the shell.
inline std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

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
