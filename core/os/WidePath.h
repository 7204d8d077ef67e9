#pragma once

// Windows only: the program keeps texts and file names as UTF-8; the system's wide-character calls
// take UTF-16. Both directions go through core's converter (Utf8ToUtf16 and Utf16ToUtf8 of
// core/TextCodec), never through the system's code-page calls, which turn a lone surrogate into
// U+FFFD: a file name may hold one, and only its own UTF-16 units name that file again.

#include <string>
#include <string_view>

namespace torvane::os {

// The UTF-16 form of UTF-8 text, a lone surrogate's three-byte form (ED A0 80 .. ED BF BF) being
// that code unit again. Each ill-formed part of utf8 becomes one U+FFFD, which names no file the
// program was given.
std::wstring WideFromUtf8(std::string_view utf8);

// The UTF-8 form of the system's UTF-16, a lone surrogate kept as its three-byte form, so that
// WideFromUtf8(Utf8FromWide(wide)) == wide for every wide string.
std::string Utf8FromWide(std::wstring_view wide);

// A file name in the form the system's wide-character calls take: WideFromUtf8.
inline std::wstring WidePath(std::string_view utf8)
{
    return WideFromUtf8(utf8);
}

} // namespace torvane::os
