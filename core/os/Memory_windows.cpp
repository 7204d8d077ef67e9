#include "core/os/Memory.h"

#include <windows.h>

namespace torvane::os {

void ReturnFreeMemory()
{
    // Coalesces the free blocks of the heap the C library allocates from and decommits what it
    // can.
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace torvane::os
