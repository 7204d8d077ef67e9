#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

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

#if !defined(_WIN32)
// For as long as it lives, limits this process's address space to what it uses now and extraMiB
// more (the soft limit, put back after), so that a test of a bound on memory that regressed ends
// in std::bad_alloc instead of taking the machine's memory. Sets nothing under AddressSanitizer,
// whose shadow memory no such limit leaves room for.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(double extraMiB)
    {
        const double current = ProcessStatusMiB("VmSize:");
        if (kAddressSanitizer || current < 0 || ::getrlimit(RLIMIT_AS, &before_) != 0)
            return;
        rlimit limited = before_;
        limited.rlim_cur =
            std::min(before_.rlim_max, static_cast<rlim_t>((current + extraMiB) * 1048576.0));
        set_ = ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &before_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit before_{};
    bool set_ = false;
};
#endif

} // namespace torvane::testing
