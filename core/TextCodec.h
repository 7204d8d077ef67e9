#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// How a text file's bytes are encoded. The program's texts are UTF-8 in memory; files keep the
// encoding they came in.
enum class TextEncoding {
    Utf8,        // no byte-order mark
    Utf8Bom,     // UTF-8 behind EF BB BF
    Utf16Le,     // behind FF FE
    Utf16Be,     // behind FE FF
    Windows1251, // one byte per character; all 256 byte values map to a character
};

// Decides a file's encoding from its bytes: a byte-order mark wins; otherwise valid UTF-8 is
// UTF-8; otherwise Windows-1251.
TextEncoding DetectEncoding(std::string_view bytes);

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The text of a file's bytes in UTF-8, its byte-order mark removed and its line breaks untouched.
// Never fails: Windows-1251 maps every byte (0x98 to U+0098), and a lone UTF-16 surrogate is kept
// as its own three-byte sequence so that encoding it again restores the same code unit.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);

// The bytes of utf8 text in encoding, with its byte-order mark. When encoding is Windows-1251 and
// the text holds a character that code page cannot represent, the text is written as UTF-8
// instead and encoding is changed to Utf8, so no character is ever lost.
std::string EncodeText(std::string_view utf8, TextEncoding& encoding);

// Conversions between the program's UTF-8 and the UTF-16 of the window toolkit, lossless in both
// directions for lone surrogates (see DecodeText). Utf8ToUtf16 writes at most utf8.size() code
// units to out and returns how many it wrote; invalid UTF-8 bytes become U+FFFD.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// CR LF and lone CR become LF.
std::string NormalizeLineBreaks(std::string_view text);

// Every LF becomes CR LF (text is expected to hold LF breaks only).
std::string LfToCrLf(std::string_view text);

} // namespace torvane
