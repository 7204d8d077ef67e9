#include "core/os/Memory.h"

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

} // namespace torvane::os
