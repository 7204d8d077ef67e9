#include "core/os/File.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::os {

NativeFile StandardInput()
{
    return STDIN_FILENO;
}

NativeFile StandardOutput()
{
    return STDOUT_FILENO;
}

NativeFile StandardError()
{
    return STDERR_FILENO;
}

bool WriteAll(NativeFile file, std::string_view bytes)
{
    const int fd = static_cast<int>(file);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A stream another program left non-blocking: wait until it takes bytes again.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready = {fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::ptrdiff_t ReadSome(NativeFile file, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(file), buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool CloseFile(NativeFile file)
{
    return ::close(static_cast<int>(file)) == 0;
}

void ReportBrokenPipesAsErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool FileIsMissing(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

} // namespace torvane::os
