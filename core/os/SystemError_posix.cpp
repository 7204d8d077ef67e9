#include "core/os/SystemError.h"

#include <cerrno>
#include <system_error>

namespace torvane::os {

SystemError SystemError::Last()
{
    return SystemError(errno != 0 ? errno : EIO);
}

std::string SystemError::text() const
{
    if (code_ == 0)
        return {};
    // The program keeps the C locale, so these are the system's English words.
    return std::generic_category().message(code_);
}

bool SystemError::isBrokenPipe() const
{
    return code_ == EPIPE;
}

bool SystemError::isMissingFile() const
{
    return code_ == ENOENT;
}

} // namespace torvane::os
