#pragma once

// Windows only: the program keeps file names as UTF-8; the system's wide-character calls take
// UTF-16.

#include <string>

namespace torvane::os {

// The UTF-16 form of a UTF-8 name. Invalid UTF-8 becomes U+FFFD, which names no existing file.
std::wstring WidePath(const std::string& utf8);

} // namespace torvane::os
