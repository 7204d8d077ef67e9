#pragma once

// Stops a child process at a chosen system call, as a crash or a power loss would catch it, with
// no timing involved: the child runs under ptrace and is held at the entry of the n-th call that
// may change a file (open, write, flush, truncate, link, rename, unlink, close), before that call
// does anything. Linux only.

#include <functional>
#include <string>

namespace torvane::testing {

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

// Forks; the child runs child (which ends the child, e.g. by exec or _exit; returning ends it
// with 0). At the entry of the stop-th (from 1) file-changing system call of the child's main
// thread, whileStopped runs with the child held there (a power loss at that moment: what is on
// disk is all there is); then the child is killed with SIGKILL and waited for.
StopOutcome StopAtFileChange(const std::function<void()>& child, int stop,
                             const std::function<void()>& whileStopped);

} // namespace torvane::testing
