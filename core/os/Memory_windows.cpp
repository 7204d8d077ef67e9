#include "core/os/Memory.h"

#include <cstdint>
#include <windows.h>

namespace torvane::os {

void ReturnFreeMemory()
{
    // Coalesces the free blocks of the heap the C library allocates from and decommits what it
    // can.
    HeapCompact(GetProcessHeap(), 0);
}

void DiscardPages(void* start, std::size_t bytes)
{
    static const std::uintptr_t kPage = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::uintptr_t>(info.dwPageSize);
    }();
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / kPage * kPage;
    if (begin >= end)
        return;
    // The pages' content is of no more use: the system drops it rather than keep or page it out,
    // and unlocking pages that were never locked takes them out of the working set at once. A
    // refusal of either only leaves the memory where it was.
    auto* first = reinterpret_cast<void*>(begin);
    if (VirtualAlloc(first, end - begin, MEM_RESET, PAGE_NOACCESS))
        VirtualUnlock(first, end - begin);
}

void MapBigBlocksApart()
{
    // The heap maps blocks above half a mebibyte on their own and unmaps them when freed.
}

void UseLargePagesForBigBlocks(char*[])
{
    // Large pages on Windows need a privilege users do not have; the heap's own reuse of big
    // blocks stands in for them.
}

} // namespace torvane::os
