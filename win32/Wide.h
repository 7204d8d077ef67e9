#pragma once

// The program's texts are UTF-8; the system's wide-character calls take UTF-16. Both conversions
// keep a lone surrogate as its own three-byte form, so that no text changes on a round trip.

#include <string>
#include <string_view>

namespace torvane::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace torvane::win32
