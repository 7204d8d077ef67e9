#pragma once

// Stops a child process at a chosen system call, as a crash or a power loss would catch it, with
// no timing involved: the child runs under ptrace and is held at the entry of the n-th call that
// counts, before that call does anything. Linux only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace torvane::testing {

// Whether a system call counts, from its number and its arguments (SYS_... of <sys/syscall.h>).
using CallFilter =
    std::function<bool(unsigned long long number, const std::array<std::uint64_t, 6>& arguments)>;

// The calls that may change a file: open, write, flush, truncate, link, rename, unlink, close.
bool ChangesFiles(unsigned long long number, const std::array<std::uint64_t, 6>& arguments);
// The writes at an offset (pwrite64): the writes over a file's own bytes, which only a write in
// place makes; everything else is written in sequence.
bool WritesAtAnOffset(unsigned long long number, const std::array<std::uint64_t, 6>& arguments);
// The tries for an exclusive lock of a whole file that do not wait (flock LOCK_EX | LOCK_NB): a
// writer in place trying for its turn at the file.
bool TriesForALock(unsigned long long number, const std::array<std::uint64_t, 6>& arguments);

// A child process held at a system call of its main thread until it is let go or killed; one
// that is still held when the object ends is killed.
class HeldChild
{
public:
    // Forks; the child runs child (which ends the child, e.g. by exec or _exit; returning ends it
    // with 0). Returns once the child is held at the entry of the stop-th (from 1) call that
    // counts, or once it has ended before making that many.
    HeldChild(const std::function<void()>& child, const CallFilter& counts, int stop);
    ~HeldChild();
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // True while the child is held at the call.
    bool held() const { return held_; }
    // Why the child could not be traced; empty when it could.
    const std::string& failure() const { return failure_; }
    pid_t pid() const { return pid_; }

    // Lets the held child go on, traced no more: the call it is held at runs.
    void letGo();
    // Kills the held child (SIGKILL) and waits for it.
    void kill();
    // Waits for the child's end: its exit status, or 128 + the signal that ended it.
    int wait();

private:
    pid_t pid_ = -1;
    bool held_ = false;
    bool ended_ = false;
    int status_ = -1;
    std::string failure_;
};

struct StopOutcome
{
    // True when the child was held at the call asked for (and then killed); false when it ended
    // before making that many calls.
    bool stopped = false;
    // The exit status, or 128 + the signal, of a child that ended by itself.
    int status = -1;
    // Why the child could not be traced; empty when it could.
    std::string failure;
};

// Forks; the child runs child. At the entry of the stop-th (from 1) file-changing system call of
// the child's main thread, whileStopped runs with the child held there (a power loss at that
// moment: what is on disk is all there is); then the child is killed with SIGKILL and waited for.
StopOutcome StopAtFileChange(const std::function<void()>& child, int stop,
                             const std::function<void()>& whileStopped);

} // namespace torvane::testing
