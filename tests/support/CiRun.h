#pragma once

// A test that cannot run for want of something the machine lacks (a package, a file system that
// holds access lists) may be skipped on a developer's machine, but never in a CI run: there a
// skipped check of the user's file permissions would protect nothing, so it is a failure that
// names what is missing. A CI run is one whose environment sets CI to anything but "" or "false".

#include <cstdlib>
#include <cstring>

namespace torvane::testing {

inline bool InCiRun()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

} // namespace torvane::testing

// Skips the running GoogleTest test for reason, or in a CI run fails it.
#define TORVANE_SKIP_FOR_WANT_OF(reason)                                                           \
    do {                                                                                           \
        if (::torvane::testing::InCiRun())                                                         \
            GTEST_FAIL() << "a CI run must have what this test needs: " << (reason);               \
        GTEST_SKIP() << (reason);                                                                  \
    } while (false)
