#include "core/os/SystemError.h"

#include <cerrno>
#include <system_error>

namespace torvane::os {

int LastError()
{
    return errno;
}

std::string ErrorText(int code)
{
    if (code == 0)
        return {};
    // The program keeps the C locale, so these are the system's English words.
    return std::generic_category().message(code);
}

bool IsBrokenPipe(int code)
{
    return code == EPIPE;
}

} // namespace torvane::os
