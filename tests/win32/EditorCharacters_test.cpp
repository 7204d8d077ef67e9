/*
 * Round-trips text between UTF-8 and the UTF-16 units the editor control holds. AppendEditorText
 * turns UTF-8 into held units, AsStreamedOut copies how the control streams them back, and
 * ReadWhole feeds that stream to an EditorTextReader in chunks of a chosen size and joins its
 * pieces. The joined result must equal the starting text for every BMP unit, for lone surrogates,
 * for each kStandIns pair and for the control's forms of line break. Every use calls finish()
 * after the last read() and before reading pieces().
 */
#include "core/TextCodec.h"
#include "win32/EditorCharacters.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane::win32 {
namespace {

// What the rich-edit control streams out for the units it holds: each paragraph mark as CR LF.
std::wstring AsStreamedOut(const std::wstring& held)
{
    std::wstring out;
    for (const wchar_t unit : held) {
        out += unit;
        // Each CR gets an LF after it, so held "a\rb" streams as "a\r\nb"; an LF already held
        // passes alone.
        if (unit == L'\r')
            out += L'\n';
    }
    return out;
}

std::string ReadWhole(const std::wstring& units, std::size_t chunk)
{
    EditorTextReader reader;
    // substr clamps at the end, so the last chunk can be shorter: 10 units in chunks of 4 go as 4,
    // 4, 2.
    for (std::size_t i = 0; i < units.size(); i += chunk)
        reader.read(std::wstring_view(units).substr(i, chunk));
    reader.finish();
    std::string text;
    for (const std::string& piece : reader.pieces())
        text += piece;
    return text;
}

std::string Utf8(std::u16string_view units)
{
    return Utf16ToUtf8(units);
}

// Every UTF-16 unit but the surrogates, each on a line of its own behind a letter, and the
// stand-ins and the escape in every order that could confuse the way back.
std::string EveryCharacterText()
{
    std::u16string units;
    // The counter is char32_t so that c < 0x10000 can become false; a char16_t counter would wrap
    // after 0xFFFF and never stop.
    for (char32_t c = 0; c < 0x10000; ++c) {
        // The surrogate units are left out here; LoneSurrogatesKeepTheirOwnForm covers them.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // CR and LF are left out because a held CR comes back as LF, as
        // TheControlsLineBreaksComeOutAsLf shows, so neither would return as itself on a line of
        // its own.
        if (c == u'\r' || c == u'\n')
            continue;
        // Each unit sits between an 'a' and an LF, so U+0041 gives "aA\n" and no tested unit
        // touches another.
        units += u'a';
        units += static_cast<char16_t>(c);
        units += u'\n';
    }
    // One astral character, a surrogate pair in UTF-16, checks that the two units of a pair stay
    // together.
    units += u"\U0001F600 astral\n";
    // For each kStandIns pair the text holds the escape, the pair's standIn and reserved units,
    // then two escapes in a row, so mixed runs of these units must be read back exactly.
    for (const StandIn& pair : kStandIns) {
        units += static_cast<char16_t>(kStandInEscape);
        units += static_cast<char16_t>(pair.standIn);
        units += static_cast<char16_t>(pair.reserved);
        units += static_cast<char16_t>(kStandInEscape);
        units += static_cast<char16_t>(kStandInEscape);
        units += u'\n';
    }
    units += static_cast<char16_t>(kStandInEscape); // the very last unit an escape
    return Utf8(units);
}

TEST(EditorCharacters, EveryCharacterSurvivesTheWayInAndOut)
{
    const std::string text = EveryCharacterText();
    std::wstring held;
    AppendEditorText(text, held);
    // However the text holds a reserved unit, it must be changed on the way in, so that unit never
    // appears among the held units.
    for (const StandIn& pair : kStandIns)
        EXPECT_EQ(held.find(pair.reserved), std::wstring::npos)
            << "U+" << std::hex << int(pair.reserved) << " reached the control";
    EXPECT_EQ(held.find(L'\n'), std::wstring::npos) << "line breaks go in as paragraph marks";

    // The held units are turned into what the control would stream, so the reader sees CR LF
    // pairs.
    const std::wstring streamed = AsStreamedOut(held);
    // Pieces of every size split characters, escape pairs and CR LF between two reads.
    for (const std::size_t chunk :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4096), streamed.size()})
        EXPECT_EQ(ReadWhole(streamed, chunk), text) << "read in chunks of " << chunk;
}

TEST(EditorCharacters, LoneSurrogatesKeepTheirOwnForm)
{
    // Lone high and low surrogates, one of them the very last unit, are given to Utf8; the round
    // trip must give back exactly the bytes it produced for them.
    const std::u16string units = {u'x',  char16_t(0xD800), u'y', char16_t(0xDC00),
                                  u'\n', char16_t(0xDBFF)};
    const std::string text = Utf8(units);
    std::wstring held;
    AppendEditorText(text, held);
    EXPECT_EQ(ReadWhole(AsStreamedOut(held), 1), text);
}

TEST(EditorCharacters, TheControlsLineBreaksComeOutAsLf)
{
    struct Case
    {
        const wchar_t* streamed;
        const char* text;
    };
    const Case cases[] = {
        {L"a\r\nb", "a\nb"},
        {L"a\rb", "a\nb"},
        {L"a\nb", "a\nb"},
        {L"a\r\n", "a\n"},
        {L"a\r", "a\n"},
        {L"\r\r\n\n", "\n\n\n"},
        {L"\xE400\r\n", "\xEE\x90\x80\n"}, // an escape before a break is the user's own
    };
    // Each case is read one unit at a time and also in one 64-unit chunk. A 64-unit chunk holds
    // each case whole, while chunks of 1 split every CR LF between two reads.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (const std::size_t chunk : {std::size_t(1), std::size_t(64)})
            EXPECT_EQ(ReadWhole(cases[i].streamed, chunk), cases[i].text)
                << "case " << i << " read in chunks of " << chunk;
    }
}

TEST(EditorCharacters, PiecesAreWholeLinesOfAboutTheSizeAsked)
{
    std::wstring streamed;
    for (int i = 0; i < 1000; ++i)
        streamed += L"line " + std::to_wstring(i) + L"\r\n";
    streamed += L"last";
    // The piece size is 100. Every piece except the last must be at least 100 bytes, under 116,
    // and end on an LF, so a piece closes at a line end soon after it reaches the size.
    EditorTextReader reader(100);
    reader.read(streamed);
    reader.finish();
    const std::vector<std::string>& pieces = reader.pieces();
    ASSERT_GT(pieces.size(), 1u);
    std::string whole;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) {
            EXPECT_GE(pieces[i].size(), 100u) << "piece " << i;
            EXPECT_LT(pieces[i].size(), 100u + 16u) << "piece " << i;
            EXPECT_EQ(pieces[i].back(), '\n') << "piece " << i << " ends inside a line";
        }
        whole += pieces[i];
    }
    EXPECT_EQ(whole, ReadWhole(streamed, streamed.size()));
    // The last piece ends with the final line, which has no break, right after the LF before it.
    EXPECT_EQ(pieces.back().substr(pieces.back().size() - 5), "\nlast");
}

TEST(EditorCharacters, AnEmptyTextHasNoPieces)
{
    // finish with no read before it must leave no pieces at all, not one empty piece.
    EditorTextReader reader(100);
    reader.finish();
    EXPECT_TRUE(reader.pieces().empty());
}

} // namespace
} // namespace torvane::win32
