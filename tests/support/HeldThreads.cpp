/*
 * Takes the place of pthread_create for the whole process: while a hold is on, each new thread
 * waits in RunWhenLetGo, looking again every 5 ms, before it runs the routine it was given. The
 * hold is on while HoldNewThreads has set the flag or the file named by TORVANE_HELD_THREAD
 * exists, so LetHeldThreadsGo cannot end a hold that the file keeps on.
 */
#include "tests/support/HeldThreads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

using StartRoutine = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, StartRoutine, void*);

std::atomic<bool> holding{false};

bool HoldIsOn()
{
    if (holding.load())
        return true;
    const char* file = std::getenv("TORVANE_HELD_THREAD");
    return file != nullptr && access(file, F_OK) == 0;
}

struct HeldStart
{
    StartRoutine routine;
    void* argument;
};

void* RunWhenLetGo(void* start)
{
    // The block was made for this thread alone in pthread_create, so it is copied out and freed
    // before the wait.
    const HeldStart held = *static_cast<HeldStart*>(start);
    delete static_cast<HeldStart*>(start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (HoldIsOn()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("a held thread was not let go within a minute; it runs now\n", stderr);
            break;
        }
        usleep(5000);
    }
    return held.routine(held.argument);
}

} // namespace

namespace torvane::test {

void HoldNewThreads()
{
    holding.store(true);
}

void LetHeldThreadsGo()
{
    holding.store(false);
}

} // namespace torvane::test

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              StartRoutine routine, void* argument)
{
    static const auto create = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    if (HoldIsOn()) {
        if (auto* start = new (std::nothrow) HeldStart{routine, argument}) {
            const int result = create(thread, attributes, RunWhenLetGo, start);
            // No thread owns the block when the start fails, so it is freed here.
            if (result != 0)
                delete start;
            return result;
        }
    }
    return create(thread, attributes, routine, argument);
}
