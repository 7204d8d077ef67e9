#include "core/os/File.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace torvane::os {

NativeFile StandardOutput()
{
    return STDOUT_FILENO;
}

NativeFile StandardError()
{
    return STDERR_FILENO;
}

SystemError WriteAll(NativeFile file, std::string_view bytes)
{
    const int fd = static_cast<int>(file);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            const SystemError error = SystemError::Last();
            if (error.code() == EINTR)
                continue;
            // A stream another program left non-blocking: wait until it takes bytes again.
            if (error.code() == EAGAIN || error.code() == EWOULDBLOCK) {
                pollfd ready = {fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
                return SystemError::Last();
            }
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

ReadResult ReadSome(NativeFile file, char* buffer, std::size_t size)
{
    const int fd = static_cast<int>(file);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return {static_cast<std::size_t>(n), {}};
        const SystemError error = SystemError::Last();
        if (error.code() == EINTR)
            continue;
        // A stream another program left non-blocking: wait until it has bytes or ends.
        if (error.code() == EAGAIN || error.code() == EWOULDBLOCK) {
            pollfd ready = {fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
            return {0, SystemError::Last()};
        }
        return {0, error};
    }
}

SystemError CloseFile(NativeFile file)
{
    if (::close(static_cast<int>(file)) != 0)
        return SystemError::Last();
    return {};
}

void ReportBrokenPipesAsErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// The name a signal handler removes. The handler may run on any thread at any moment, so the
// name is built beforehand and published through an atomic flag, never allocated or freed there.
char g_temporaryName[PATH_MAX];
std::atomic<bool> g_hasTemporaryName{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Who holds the file and its name: nobody, a thread changing them (TemporaryFileChange), or the
// handler, which keeps them until the process ends.
enum : int { kFree, kChanging, kRemoving };
std::atomic<int> g_holder{kFree};
static_assert(std::atomic<int>::is_always_lock_free);

// Held by the thread that changes the file: the signals it blocked and how deeply it is nested.
thread_local sigset_t t_maskBefore;
thread_local int t_changes = 0;

void RemoveTemporaryFileAndEnd(int signal)
{
    // A change under way on another thread is a few system calls from its end; this thread cannot
    // be the one changing, as that one blocks the signal.
    for (int free = kFree; !g_holder.compare_exchange_weak(free, kRemoving);)
        free = kFree;
    if (g_hasTemporaryName.load(std::memory_order_acquire))
        ::unlink(g_temporaryName);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void SetTemporaryFileName(const std::string& path)
{
    g_hasTemporaryName.store(false, std::memory_order_release);
    if (path.empty() || path.size() >= sizeof g_temporaryName)
        return;
    std::memcpy(g_temporaryName, path.c_str(), path.size() + 1);
    g_hasTemporaryName.store(true, std::memory_order_release);
}

TemporaryFileChange::TemporaryFileChange()
{
    if (t_changes++ > 0)
        return;
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interruptions, signal);
    pthread_sigmask(SIG_BLOCK, &interruptions, &t_maskBefore);
    for (int free = kFree; !g_holder.compare_exchange_weak(free, kChanging);)
        free = kFree;
}

TemporaryFileChange::~TemporaryFileChange()
{
    if (--t_changes > 0)
        return;
    g_holder.store(kFree);
    // A signal that came meanwhile is taken here, with the file and its name in step.
    pthread_sigmask(SIG_SETMASK, &t_maskBefore, nullptr);
}

void RemoveTemporaryFileWhenInterrupted()
{
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryFileAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        // A signal the caller's parent chose to ignore (nohup, a background job) stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace torvane::os
