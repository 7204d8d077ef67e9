#include "core/os/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvane::os {

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void DiscardPages(void* start, std::size_t bytes)
{
    static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / kPage * kPage;
    // A refusal only leaves the memory where it was.
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

namespace {

// Set, for the restarted program only, to what GLIBC_TUNABLES held before ("-" for nothing).
constexpr const char* kRestartedWith = "TORVANE_TUNABLES_BEFORE";
constexpr const char* kLargePages = "glibc.malloc.hugetlb=1";

} // namespace

void MapBigBlocksApart()
{
#if defined(__GLIBC__)
    // A fixed threshold also ends glibc's own raising of it to the size of each big block freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void UseLargePagesForBigBlocks(char* argv[])
{
#if defined(__GLIBC__) && defined(__linux__)
    if (const char* before = std::getenv(kRestartedWith)) {
        // The restarted program: the C library has read the choice; children get the old value.
        if (std::strcmp(before, "-") == 0)
            unsetenv("GLIBC_TUNABLES");
        else
            setenv("GLIBC_TUNABLES", before, 1);
        unsetenv(kRestartedWith);
        return;
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // A choice the user made about the C library's pages stands.
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb"))
        return;
    const std::string before = tunables ? tunables : "-";
    const std::string wanted = tunables && *tunables ? std::string(tunables) + ":" + kLargePages
                                                     : std::string(kLargePages);
    if (setenv(kRestartedWith, before.c_str(), 1) != 0 ||
        setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // No restart: the program goes on as it is, with its environment as it was.
    if (tunables)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(kRestartedWith);
#else
    (void)argv;
#endif
}

} // namespace torvane::os
