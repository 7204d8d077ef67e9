#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace torvane::testing {

// True in a build with AddressSanitizer, whose shadow memory and allocator make limits on a
// process's address space or data meaningless: a test that stages running out of memory with
// such a limit cannot run there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A figure of this process's /proc/self/status in MiB: "VmHWM:" the peak resident size, "VmRSS:"
// the current one, "VmSize:" the address space. -1 where the system has no such figure.
inline double ProcessStatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string name(field);
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, name.size(), name) == 0)
            return std::strtod(line.c_str() + name.size(), nullptr) / 1024.0;
    }
    return -1;
}

} // namespace torvane::testing
