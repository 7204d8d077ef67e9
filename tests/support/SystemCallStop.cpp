#include "tests/support/SystemCallStop.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvane::testing {
namespace {

bool ChangesFiles(unsigned long long call)
{
    for (const long number : {
#if defined(SYS_open)
             static_cast<long>(SYS_open),
#endif
#if defined(SYS_rename)
                 static_cast<long>(SYS_rename),
#endif
#if defined(SYS_link)
                 static_cast<long>(SYS_link),
#endif
#if defined(SYS_unlink)
                 static_cast<long>(SYS_unlink),
#endif
                 static_cast<long>(SYS_openat), static_cast<long>(SYS_write),
                 static_cast<long>(SYS_pwrite64), static_cast<long>(SYS_writev),
                 static_cast<long>(SYS_fsync), static_cast<long>(SYS_fdatasync),
                 static_cast<long>(SYS_ftruncate), static_cast<long>(SYS_fallocate),
                 static_cast<long>(SYS_renameat), static_cast<long>(SYS_renameat2),
                 static_cast<long>(SYS_linkat), static_cast<long>(SYS_unlinkat),
                 static_cast<long>(SYS_copy_file_range), static_cast<long>(SYS_close)
         }) {
        if (call == static_cast<unsigned long long>(number))
            return true;
    }
    return false;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int ExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

StopOutcome StopAtFileChange(const std::function<void()>& child, int stop,
                             const std::function<void()>& whileStopped)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, -1, "fork failed"};
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(125);
        ::raise(SIGSTOP);
        child();
        ::_exit(0);
    }
    int status = WaitFor(pid);
    if (!WIFSTOPPED(status))
        return {false, ExitStatus(status), "the child could not be traced"};
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    int seen = 0;
    int pending = 0; // a signal the child was sent, passed on as it goes on
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, pending) != 0) {
            ::kill(pid, SIGKILL);
            WaitFor(pid);
            return {false, -1, "ptrace failed"};
        }
        pending = 0;
        status = WaitFor(pid);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return {false, ExitStatus(status), {}};
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
                ::kill(pid, SIGKILL);
                WaitFor(pid);
                return {false, -1, "PTRACE_GET_SYSCALL_INFO failed"};
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ChangesFiles(info.entry.nr) &&
                ++seen == stop) {
                whileStopped();
                ::kill(pid, SIGKILL);
                WaitFor(pid);
                return {true, -1, {}};
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            pending = WSTOPSIG(status); // the child's own signal; the exec's trap is dropped
        }
    }
}

} // namespace torvane::testing
