#include "win32/EditorCharacters.h"

#include "core/TextCodec.h"

#include <iterator>
#include <utility>

namespace torvane::win32 {
namespace {

wchar_t StandInFor(wchar_t unit)
{
    for (const StandIn& pair : kStandIns) {
        if (pair.reserved == unit)
            return pair.standIn;
    }
    return 0;
}

// The reserved character a stand-in stands for; kNone for any other unit.
constexpr wchar_t kNone = 0xFFFF;
// 0 cannot mean "none" here, because NUL is itself a reserved character.
wchar_t ReservedFor(wchar_t unit)
{
    for (const StandIn& pair : kStandIns) {
        if (pair.standIn == unit)
            return pair.reserved;
    }
    return kNone;
}

// The stand-ins are one unbroken run right after the escape.
constexpr bool StandInsFollowEscape()
{
    for (std::size_t i = 0; i < std::size(kStandIns); ++i) {
        if (kStandIns[i].standIn != kStandInEscape + 1 + i)
            return false;
    }
    return true;
}
// This makes IsStandIn's two-comparison range test exact.
static_assert(StandInsFollowEscape());

bool IsStandIn(wchar_t unit)
{
    return unit >= kStandIns[0].standIn && unit <= kStandIns[std::size(kStandIns) - 1].standIn;
}

bool NeedsEscape(wchar_t unit)
{
    return unit == kStandInEscape || IsStandIn(unit);
}

// Every unit the mapping changes lies below U+0020 or at or above U+2028, so most characters are
// passed over with two comparisons.
bool MayBeMapped(wchar_t unit)
{
    return unit < 0x0020 || unit >= 0x2028;
}

wchar_t Mapped(wchar_t unit)
{
    if (!MayBeMapped(unit))
        return unit;
    if (unit == L'\n')
        return L'\r';
    const wchar_t standIn = StandInFor(unit);
    return standIn != 0 ? standIn : unit;
}

} // namespace

void AppendEditorText(std::string_view utf8, std::wstring& out)
{
    const std::size_t start = out.size();
    // One unit per byte is enough room, since no code point takes more UTF-16 units than UTF-8
    // bytes; the string is then trimmed to the units actually written.
    out.resize(start + utf8.size());
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(out.data() + start));
    out.resize(start + units);
    std::size_t escapes = 0;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (MayBeMapped(out[i]) && NeedsEscape(out[i]))
            ++escapes;
    }
    if (escapes == 0) {
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = Mapped(out[i]);
        return;
    }
    // Rare: the text holds stand-ins of its own. The units are spread out from the end so that
    // each of those gets its escape in front.
    std::size_t from = out.size();
    std::size_t to = out.size() + escapes;
    out.resize(to);
    while (from > start) {
        const wchar_t unit = out[--from];
        if (NeedsEscape(unit)) {
            out[--to] = unit;
            out[--to] = kStandInEscape;
        } else {
            out[--to] = Mapped(unit);
        }
    }
}

EditorTextReader::EditorTextReader(std::size_t pieceBytes) : pieceBytes_(pieceBytes) {}

std::string& EditorTextReader::piece()
{
    if (!pieceOpen_) {
        pieces_.emplace_back();
        pieceOpen_ = true;
    }
    return pieces_.back();
}

void EditorTextReader::read(std::wstring_view units)
{
    for (const wchar_t unit : units)
        put(unit);
}

void EditorTextReader::put(wchar_t unit)
{
    // CR followed by LF makes one break. After a lone CR, the break is written first and then the
    // current unit is handled.
    if (carriageReturn_) {
        carriageReturn_ = false;
        putLineBreak();
        if (unit == L'\n')
            return;
    }
    if (escape_) {
        escape_ = false;
        if (NeedsEscape(unit)) {
            putCharacter(unit);
            return;
        }
        putCharacter(kStandInEscape);
    }
    if (unit == L'\r') {
        // Held units are written before the break so that they keep their place ahead of it.
        flushHeld();
        carriageReturn_ = true;
    } else if (unit == L'\n') {
        flushHeld();
        putLineBreak();
    } else if (unit == kStandInEscape) {
        escape_ = true;
    } else if (const wchar_t reserved = ReservedFor(unit); reserved != kNone) {
        putCharacter(reserved);
    } else {
        putCharacter(unit);
    }
}

void EditorTextReader::putCharacter(wchar_t unit)
{
    if (highSurrogate_ != 0) {
        const wchar_t high = std::exchange(highSurrogate_, 0);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            putCodePoint(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
            return;
        }
        // An unpaired high surrogate is written by itself; the current unit is then handled on its
        // own.
        putCodePoint(high);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
        highSurrogate_ = unit;
    else
        putCodePoint(unit);
}

void EditorTextReader::putCodePoint(char32_t c)
{
    // A lone surrogate keeps its own three-byte form, as core's conversions do.
    std::string& out = piece();
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void EditorTextReader::putLineBreak()
{
    std::string& out = piece();
    out += '\n';
    // A piece only closes after a line break, so no line is split between pieces. The next piece()
    // call opens a new string.
    if (pieceBytes_ != 0 && out.size() >= pieceBytes_)
        pieceOpen_ = false;
}

void EditorTextReader::flushHeld()
{
    if (escape_) {
        escape_ = false;
        putCharacter(kStandInEscape);
    }
    if (highSurrogate_ != 0)
        putCodePoint(std::exchange(highSurrogate_, 0));
}

void EditorTextReader::finish()
{
    // A CR at the very end of the text still becomes a line break.
    if (carriageReturn_) {
        carriageReturn_ = false;
        putLineBreak();
    }
    flushHeld();
}

} // namespace torvane::win32
