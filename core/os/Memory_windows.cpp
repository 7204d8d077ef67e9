#include "core/os/Memory.h"

#include <windows.h>

namespace torvane::os {

void ReturnFreeMemory()
{
    // Coalesces the free blocks of the heap the C library allocates from and decommits what it
    // can.
    HeapCompact(GetProcessHeap(), 0);
}

void UseLargePagesForBigBlocks(char*[])
{
    // Large pages on Windows need a privilege users do not have; the heap's own reuse of big
    // blocks stands in for them.
}

} // namespace torvane::os
