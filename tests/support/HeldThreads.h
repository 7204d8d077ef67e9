#pragma once

namespace torvane::test {

// Threads the program starts while a hold is on wait to run their work until it is let go. A
// long command runs its work on a thread of its own, so a test holds the command in progress,
// however fast the machine numbers, while the window's thread goes on answering. A held thread
// runs after a minute in any case, so that a test that forgets to let go fails instead of hanging.
//
// Linked into a test program, HeldThreads.cpp takes the place of pthread_create for the whole
// process. Preloaded into another program (LD_PRELOAD), the hold is on while the file named by
// the environment variable TORVANE_HELD_THREAD exists.
void HoldNewThreads();
void LetHeldThreadsGo();

} // namespace torvane::test
