#pragma once

// The program's texts are UTF-8; the system's wide-character calls take UTF-16. Both conversions
// are core's (core/os/WidePath.h), which keep a lone surrogate as its own three-byte form, so that
// no text and no file name changes on a round trip.

#include "core/os/WidePath.h"

#include <string>
#include <string_view>

namespace torvane::win32 {

inline std::wstring Wide(std::string_view utf8)
{
    return os::WideFromUtf8(utf8);
}

inline std::string Narrow(std::wstring_view utf16)
{
    return os::Utf8FromWide(utf16);
}

} // namespace torvane::win32
