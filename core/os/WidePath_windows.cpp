/*
 * Converts between the program's UTF-8 and Windows' UTF-16 through core's converter, reading
 * wchar_t storage as char16_t units.
 */
#include "core/TextCodec.h"
#include "core/os/WidePath.h"

namespace torvane::os {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring WideFromUtf8(std::string_view utf8)
{
    // No character takes more UTF-16 units than UTF-8 bytes.
    std::wstring wide(utf8.size(), L'\0');
    // The size the converter returns trims away the zero units left over.
    wide.resize(Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(wide.data())));
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide)
{
    return Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

} // namespace torvane::os
