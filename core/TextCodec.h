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

// The byte-order marks a text file may begin with: U+FEFF in its encoding.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Decides a file's encoding from its bytes so that DecodeText and EncodeText give back exactly
// these bytes, but for a stray byte (StrayByte), which is kept aside and written back after the
// text. A UTF-16 byte-order mark wins; text behind the UTF-8 mark must be valid UTF-8. Otherwise
// valid UTF-8 (pure ASCII and the empty file too) is UTF-8, and anything else Windows-1251, which
// takes every byte sequence.
TextEncoding DetectEncoding(std::string_view bytes);

// The last byte of a UTF-16 file of odd length, which belongs to no character (an LF a script
// appended, say); empty for an even length and for every other encoding. Whoever decodes the file
// leaves it out and puts it back after the encoded text, where it stood, so that the file keeps
// every byte and its characters are read as what they are.
std::string_view StrayByte(std::string_view bytes, TextEncoding encoding);

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence).
bool IsValidUtf8(std::string_view bytes);

// The text of a file's bytes in UTF-8, its byte-order mark removed and its line breaks untouched.
// Never fails: Windows-1251 maps every byte (0x98 to U+0098), and a lone UTF-16 surrogate is kept
// as its own three-byte sequence (ED A0 80 .. ED BF BF) so that encoding it again restores the
// same code unit. Bytes that the encoding does not allow (possible only when encoding is not the
// one DetectEncoding chose: ill-formed UTF-8, or a stray UTF-16 byte left in) become U+FFFD.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);

// The bytes of utf8 text in encoding, with its byte-order mark. When encoding is Windows-1251 and
// the text holds a character that code page cannot represent, the text is written as UTF-8
// instead and encoding is changed to Utf8, so no character is ever lost. UTF-16 writes a lone
// surrogate's three-byte form as that code unit; UTF-8 output is always well-formed, so such a
// surrogate (or any other ill-formed byte, which program text never holds) becomes U+FFFD there.
std::string EncodeText(std::string_view utf8, TextEncoding& encoding);

// Conversions between the program's UTF-8 and the UTF-16 of the window toolkit, lossless in both
// directions for lone surrogates (see DecodeText). Utf8ToUtf16 writes at most utf8.size() code
// units to out and returns how many it wrote; each ill-formed part of utf8 becomes one U+FFFD.
// REQUIRES: out has room for utf8.size() code units.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// CR LF and lone CR become LF.
std::string NormalizeLineBreaks(std::string_view text);
// The same on text itself: a break never grows, so no second copy of a large text is made.
void NormalizeLineBreaksInPlace(std::string& text);

// Every LF becomes CR LF; an LF that already follows a CR is left as it is, so a text that has
// CR LF breaks already is not changed.
std::string LfToCrLf(std::string_view text);

} // namespace torvane
