/*
 * Holds a forked child at the entry of a chosen system call, before the call takes effect. The
 * child asks to be traced and stops itself, so the parent can set its tracing options before any
 * of the child's calls are seen. The parent then steps the child from stop to stop, asks the
 * filter about each call entry, and counts the ones it accepts until the stop-th. HeldChild keeps
 * pid, held, ended and status so that letGo, kill, wait and the destructor reap the child at most
 * once.
 */
#include "tests/support/SystemCallStop.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvane::testing {
namespace {

int WaitFor(pid_t pid)
{
    int status = 0;
    // Retries when a signal interrupts waitpid; any other error gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int ExitStatus(int status)
{
    // For example, exit(3) gives 3, and a SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

bool ChangesFiles(unsigned long long call, const std::array<std::uint64_t, 6>& /*arguments*/)
{
    // The calls that not every architecture defines are listed only where <sys/syscall.h> defines
    // them.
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

bool WritesAtAnOffset(unsigned long long number, const std::array<std::uint64_t, 6>& /*arguments*/)
{
    return number == static_cast<unsigned long long>(SYS_pwrite64);
}

bool TriesForALock(unsigned long long number, const std::array<std::uint64_t, 6>& arguments)
{
    // arguments[1] is flock's operation, so a shared lock or an exclusive lock that waits does not
    // count.
    return number == static_cast<unsigned long long>(SYS_flock) &&
           arguments[1] == static_cast<std::uint64_t>(LOCK_EX | LOCK_NB);
}

HeldChild::HeldChild(const std::function<void()>& child, const CallFilter& counts, int stop)
{
    pid_ = ::fork();
    if (pid_ < 0) {
        failure_ = "fork failed";
        return;
    }
    if (pid_ == 0) {
        // The parent then sees an exit rather than a stop, and reports that the child could not be
        // traced.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(125);
        ::raise(SIGSTOP);
        child();
        ::_exit(0);
    }
    // Kills and reaps the child, so ended_ is set and the destructor does not wait again.
    const auto fail = [this](const char* why) {
        failure_ = why;
        ::kill(pid_, SIGKILL);
        status_ = ExitStatus(WaitFor(pid_));
        ended_ = true;
    };
    int status = WaitFor(pid_);
    if (!WIFSTOPPED(status)) {
        status_ = ExitStatus(status);
        ended_ = true;
        failure_ = "the child could not be traced";
        return;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    int seen = 0;
    int pending = 0; // a signal the child was sent, passed on as it goes on
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, pending) != 0) {
            fail("ptrace failed");
            return;
        }
        pending = 0;
        status = WaitFor(pid_);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            status_ = ExitStatus(status);
            ended_ = true;
            return;
        }
        if (!WIFSTOPPED(status))
            continue;
        // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system-call stops. Each call stops twice, at
        // entry and at exit, and only the entry is counted.
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) {
                fail("PTRACE_GET_SYSCALL_INFO failed");
                return;
            }
            if (info.op != PTRACE_SYSCALL_INFO_ENTRY)
                continue;
            std::array<std::uint64_t, 6> arguments{};
            for (std::size_t at = 0; at < arguments.size(); ++at)
                arguments[at] = info.entry.args[at];
            // Only accepted calls raise seen; a stop of 0 or less never matches, so the child runs
            // to its end. Returning here leaves the child stopped before the call runs.
            if (counts(info.entry.nr, arguments) && ++seen == stop) {
                held_ = true;
                return;
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            // The signal is passed on with the next PTRACE_SYSCALL. A plain SIGTRAP, the exec's
            // event stop, is not passed on.
            pending = WSTOPSIG(status); // the child's own signal; the exec's trap is dropped
        }
    }
}

HeldChild::~HeldChild()
{
    if (held_)
        kill();
    else if (!ended_ && pid_ > 0)
        wait();
}

void HeldChild::letGo()
{
    if (!held_)
        return;
    // The child is not marked ended, so the destructor still waits for it.
    held_ = false;
    ::ptrace(PTRACE_DETACH, pid_, nullptr, 0);
}

void HeldChild::kill()
{
    if (ended_ || pid_ <= 0)
        return;
    held_ = false;
    ::kill(pid_, SIGKILL);
    wait();
}

int HeldChild::wait()
{
    if (!ended_ && pid_ > 0) {
        status_ = ExitStatus(WaitFor(pid_));
        ended_ = true;
    }
    return status_;
}

StopOutcome StopAtFileChange(const std::function<void()>& child, int stop,
                             const std::function<void()>& whileStopped)
{
    HeldChild held(child, ChangesFiles, stop);
    if (!held.failure().empty())
        return {false, held.wait(), held.failure()};
    if (!held.held())
        return {false, held.wait(), {}};
    whileStopped();
    held.kill();
    // The status is -1 because the child was killed rather than ending by itself.
    return {true, -1, {}};
}

} // namespace torvane::testing
