#pragma once

// The rich-edit control gives a few characters a meaning of its own: a vertical tab is a line
// break inside a paragraph, U+FFFC marks an embedded object, U+FDD0, U+FDEE and U+FDEF delimit
// the inline objects of its mathematics, U+FFF9 to U+FFFB its ruby annotations, a U+FEFF at the
// start of a Unicode stream is taken for a byte-order mark, and NUL ends the strings it hands
// out. Put in as they are, such characters would change the line count or be lost. Text on its
// way into the control has each of them replaced by a stand-in from the Private Use Area, and
// text on its way out gets them back, so that every character of the user's text survives.
//
// The mapping is one-to-one: a stand-in or the escape character already in the user's text goes
// in as the escape followed by that character. Line breaks become the control's paragraph mark
// (CR) on the way in; CR LF, CR and LF all come out as LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::win32 {

struct StandIn
{
    wchar_t reserved; // the character the control would change
    wchar_t standIn;  // the character the control holds in its place
};

// U+E400 onwards, the corner of the Private Use Area the Qt window uses for its own stand-ins.
inline constexpr wchar_t kStandInEscape = 0xE400;
inline constexpr StandIn kStandIns[] = {
    {0x0000, 0xE401}, // NUL
    {0x000B, 0xE402}, // vertical tab: a line break inside a paragraph
    {0x000C, 0xE403}, // form feed: a page break
    {0x2028, 0xE404}, // line separator
    {0x2029, 0xE405}, // paragraph separator
    {0xFDD0, 0xE406}, // start of an inline object
    {0xFDEE, 0xE407}, // argument separator of an inline object
    {0xFDEF, 0xE408}, // end of an inline object
    {0xFEFF, 0xE409}, // zero-width no-break space, the byte-order mark
    {0xFFF9, 0xE40A}, // interlinear annotation anchor
    {0xFFFA, 0xE40B}, // interlinear annotation separator
    {0xFFFB, 0xE40C}, // interlinear annotation terminator
    {0xFFFC, 0xE40D}, // object replacement character
};

// Appends UTF-8 text (LF line breaks) to out as the control is to hold it: UTF-16, each reserved
// character as its stand-in, each stand-in or escape preceded by the escape, each LF as CR.
void AppendEditorText(std::string_view utf8, std::wstring& out);

// Reads the control's text as it streams out, a piece at a time, and gives back the user's text:
// UTF-8, LF line breaks, stand-ins turned back into their characters. A character, a line break
// or an escape pair split between two pieces is put together again.
class EditorTextReader
{
public:
    // pieceBytes: once a line ends in a piece of at least this many bytes, the next piece begins;
    // 0 keeps the whole text in one piece.
    explicit EditorTextReader(std::size_t pieceBytes = 0);

    void read(std::wstring_view units);
    // The text's end: what was held back waiting for the next unit is written out.
    void finish();

    // The pieces so far; after finish(), the whole text (no pieces for an empty text).
    std::vector<std::string>& pieces() { return pieces_; }

private:
    void put(wchar_t unit);
    void putCharacter(wchar_t unit);
    void putCodePoint(char32_t codePoint);
    void putLineBreak();
    void flushHeld();
    std::string& piece();

    std::size_t pieceBytes_;
    std::vector<std::string> pieces_;
    bool pieceOpen_ = false;
    bool carriageReturn_ = false;
    bool escape_ = false;
    wchar_t highSurrogate_ = 0;
};

} // namespace torvane::win32
