/*
 * Converts between the program's UTF-8 text and Windows' UTF-16 wide strings through core's codec,
 * reading each wchar_t buffer as char16_t units.
 */
#include "win32/Wide.h"

#include "core/TextCodec.h"

namespace torvane::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring Wide(std::string_view utf8)
{
    // Sized at one unit per input byte, then cut back to the count of units Utf8ToUtf16 reports
    // writing.
    std::wstring wide(utf8.size(), L'\0');
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(wide.data()));
    wide.resize(units);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    return Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

} // namespace torvane::win32
