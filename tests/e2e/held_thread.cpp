// Preloaded into the window under test: the first thread the program starts while the file named
// by TORVANE_HELD_THREAD exists waits to run its work until that file is removed. A long command
// runs its work on a thread of its own, so the test holds that command in progress for as long
// as it needs, however fast the machine, while the window's thread goes on answering.
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

using StartRoutine = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, StartRoutine, void*);

std::atomic<bool> held{false};

struct HeldStart
{
    StartRoutine routine;
    void* argument;
    const char* file;
};

void* RunWhenLetGo(void* start)
{
    const HeldStart held_start = *static_cast<HeldStart*>(start);
    delete static_cast<HeldStart*>(start);
    while (access(held_start.file, F_OK) == 0)
        usleep(10000);
    return held_start.routine(held_start.argument);
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              StartRoutine routine, void* argument)
{
    static const auto create = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    const char* file = std::getenv("TORVANE_HELD_THREAD");
    if (file != nullptr && access(file, F_OK) == 0 && !held.exchange(true)) {
        auto* start = new (std::nothrow) HeldStart{routine, argument, file};
        if (start != nullptr) {
            const int result = create(thread, attributes, RunWhenLetGo, start);
            if (result != 0)
                delete start;
            return result;
        }
    }
    return create(thread, attributes, routine, argument);
}
