#pragma once

namespace torvane::os {

// Hands memory the program has freed back to the system where the C library can, so that a
// command on a big text does not leave the process at its peak.
void ReturnFreeMemory();

} // namespace torvane::os
