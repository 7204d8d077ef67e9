#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace torvane::testing {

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
