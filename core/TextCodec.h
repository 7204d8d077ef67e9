#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Decodes a file's bytes handed over a piece at a time, in order: what decode and finish append to
// their out, joined, is exactly NormalizeLineBreaks(DecodeText(bytes, encoding)) of the whole file
// without its StrayByte, wherever the pieces cut it (within a character, a surrogate pair, a CR LF
// or the byte-order mark). Only what the next piece may still change is held back: an unfinished
// character, a high surrogate, a CR, the start of a byte-order mark.
class StreamDecoder
{
public:
    explicit StreamDecoder(TextEncoding encoding) : encoding_(encoding) {}

    // Appends to out the text of piece that no later byte can change, in UTF-8 with LF breaks:
    // at most three bytes for each byte of piece, and one more.
    void decode(std::string_view piece, std::string& out);
    // At the end of the file: appends what was held back, and returns the stray byte (StrayByte).
    std::string finish(std::string& out);

private:
    void decodeBytes(std::string_view bytes, std::string& out);
    void decodeUtf8(std::string_view bytes, std::string& out);
    void decodeUtf16(std::string_view bytes, std::string& out);

    TextEncoding encoding_;
    bool markLookedFor_ = false;
    // The file's first bytes until the byte-order mark can be told, then the bytes of an
    // unfinished character (a UTF-16 high surrogate, an odd byte): never more than three.
    std::string held_;
    // The text decoded so far ends in a CR, which a next LF makes one break with.
    bool crHeld_ = false;
};

// Decides a file's encoding as DetectEncoding does from the whole of it, from its bytes handed over
// a piece at a time, in order, keeping none of them but the few of an unfinished character; and
// measures the text LoadTextFile makes of the file: its size in UTF-8 with LF breaks, and its
// lines (CountLines).
class EncodingDetector
{
public:
    EncodingDetector();
    ~EncodingDetector();
    EncodingDetector(const EncodingDetector&) = delete;
    EncodingDetector& operator=(const EncodingDetector&) = delete;

    void add(std::string_view piece);
    // After the last piece; then the figures below hold.
    void finish();

    TextEncoding encoding() const;
    std::uint64_t textBytes() const;
    std::uint64_t textLines() const;

private:
    void addOfKind(std::string_view piece);
    void addBytes(std::string_view piece);
    void checkUtf8(std::string_view piece);
    void countUtf16(std::string_view text);

    // How the file is read: undecided until its first two bytes are known.
    enum class Kind { Undecided, Bytes, Utf16 };
    Kind kind_ = Kind::Undecided;
    std::string first_; // the file's first three bytes, or all of a shorter file
    std::uint64_t fileBytes_ = 0;
    // Of a file read byte by byte (UTF-8 or Windows-1251): whether all of it so far could be
    // well-formed UTF-8, the bytes of a character a piece ended within, and the counts the text's
    // figures come from in either encoding.
    bool utf8_ = true;
    std::string unfinished_;
    std::uint64_t windows1251Bytes_ = 0;
    std::uint64_t lineFeeds_ = 0;
    std::uint64_t carriageReturns_ = 0;
    std::uint64_t crLfs_ = 0;
    char last_ = 0;
    // Of a UTF-16 file: its text, decoded to be measured and let go.
    std::unique_ptr<StreamDecoder> utf16_;
    std::string decoded_;
    std::uint64_t utf16TextBytes_ = 0;
    std::uint64_t utf16LineFeeds_ = 0;
    char utf16Last_ = 0;
};

// Every LF becomes CR LF; an LF that already follows a CR is left as it is, so a text that has
// CR LF breaks already is not changed.
std::string LfToCrLf(std::string_view text);

} // namespace torvane
