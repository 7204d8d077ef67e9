#pragma once

#include <cstddef>

namespace torvane::os {

// Gives the memory of the whole pages within [start, start + bytes) back to the system at once:
// the caller has used those bytes up and will only free them, so their content is lost. A text
// handed on a piece at a time then costs its size once, not twice, while it is handed on.
void DiscardPages(void* start, std::size_t bytes);

// Hands memory the program has freed back to the system where the C library can, so that a
// command on a big text does not leave the process at its peak.
void ReturnFreeMemory();

// Has the C library back its big blocks with the system's large pages (2 MiB where the system
// offers them on request), so that a text of many megabytes is brought into memory a few hundred
// times rather than tens of thousands of times, each of which costs the more the busier the
// machine. Where the C library reads this choice only when a program starts (glibc), the program
// is started once more, in place, with it made; the environment its own children see is as it
// was. Call first thing in main, with main's argv; returns where nothing was to be done or the
// restart could not be made, which leaves the program as it is.
void UseLargePagesForBigBlocks(char* argv[]);

// Makes every block of a mebibyte or more a mapping of its own, which goes back to the system as
// soon as it is freed. A text's blocks then never stay behind in a heap once the text is gone (a
// worker thread's heap keeps what it freed), and a heap never grows in large pages around them,
// so what the process holds is what its texts hold. The Windows heap already gives blocks above
// half a mebibyte their own mapping. Call before the first big block.
void MapBigBlocksApart();

} // namespace torvane::os
