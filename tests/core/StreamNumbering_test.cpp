#include "StreamNumbering.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace {

struct Collected
{
    std::string bytes;
    std::vector<std::size_t> chunkSizes;
};

ChunkSink CollectInto(Collected& collected)
{
    return [&collected](std::string_view chunk) {
        collected.bytes.append(chunk);
        collected.chunkSizes.push_back(chunk.size());
        return true;
    };
}

// What the in-memory pass writes for the same text: split, numbered, joined.
std::string NumberedInMemory(std::string_view text, const NumberingOptions& options,
                             std::string_view eol, NumberingResult& result)
{
    TextLines lines = SplitLines(text);
    result = NumberLines(lines, options);
    return JoinLines(lines, eol);
}

// Texts built from pieces that matter to the rules: blanks and control characters (empty lines),
// a no-break space and other bytes above 127, NUL, and every kind of break, runs of breaks
// included, with or without a final break.
std::string RandomText(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {
        "a", "word", " ", "\t", "\x01", std::string(1, '\0'), "\xA0", "\xC3\xA9", "\x7F", "1. ",
        "\x20\x21"};
    static const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
    std::string text;
    const int lineCount = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < lineCount; ++i) {
        const int pieceCount = std::uniform_int_distribution<int>(0, 4)(random);
        for (int j = 0; j < pieceCount; ++j)
            text += pieces[random() % pieces.size()];
        if (i + 1 < lineCount || random() % 2 == 0)
            text += breaks[random() % breaks.size()];
    }
    return text;
}

TEST(NumberTextToSink, WritesWhatTheInMemoryPassWrites)
{
    std::mt19937 random(20240521);
    const std::vector<std::string> affixes = {"", ". ", " ", "[", "\xE2\x86\x92 ", "\t"};
    const std::int32_t modes[] = {0, 1, 2, -1};
    const std::int32_t alignments[] = {0, 1, -1};
    const std::string eols[] = {"\r\n", "\n"};
    const std::size_t chunkSizes[] = {1, 2, 7, 64, kStreamChunkSize};
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomText(random);
        NumberingOptions options;
        options.prefix = affixes[random() % affixes.size()];
        options.suffix = affixes[random() % affixes.size()];
        options.emptyLineMode = modes[random() % std::size(modes)];
        options.alignment = alignments[random() % std::size(alignments)];
        const std::string& eol = eols[random() % std::size(eols)];
        const std::size_t chunkSize = chunkSizes[random() % std::size(chunkSizes)];

        NumberingResult expectedResult;
        const std::string expected = NumberedInMemory(text, options, eol, expectedResult);
        Collected collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink(text, options, eol, CollectInto(collected), chunkSize);

        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", mode " << options.emptyLineMode
                     << ", alignment " << options.alignment << ", chunk " << chunkSize);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(collected.bytes, expected);
        EXPECT_EQ(outcome.result, expectedResult);
        for (const std::size_t size : collected.chunkSizes) {
            EXPECT_GT(size, 0u);
            EXPECT_LE(size, chunkSize);
        }
    }
}

TEST(NumberTextToSink, WidthComesFromEveryLineBeforeRemoval)
{
    // 120 lines, 30 of them empty: numbers 1 to 90, padded to the three digits of 120.
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += i % 4 == 0 ? "\r\n" : "x\r\n";
    Collected collected;
    const StreamNumberingOutcome outcome =
        NumberTextToSink(text, {"", ") ", 2, 1}, "\r\n", CollectInto(collected));
    EXPECT_EQ(outcome.result, (NumberingResult{90, 90}));
    EXPECT_EQ(collected.bytes.substr(0, 14), "  1) x\r\n  2) x");
    EXPECT_NE(collected.bytes.find("\r\n 90) x\r\n"), std::string::npos);
}

TEST(NumberTextToSink, StopsAtTheFirstRefusedPiece)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line\n";
    for (const int refused : {1, 2, 5}) {
        int offered = 0;
        const StreamNumberingOutcome outcome = NumberTextToSink(
            text, {}, "\n",
            [&offered, refused](std::string_view) { return ++offered < refused; }, 64);
        EXPECT_FALSE(outcome.written) << refused;
        EXPECT_EQ(offered, refused) << "nothing is offered after a refusal";
    }
}

TEST(NumberTextToSink, EmptyTextWritesNothing)
{
    for (const std::int32_t mode : {0, 1, 2}) {
        Collected collected;
        const StreamNumberingOutcome outcome =
            NumberTextToSink("", {"", ". ", mode, 1}, "\r\n", CollectInto(collected));
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.result, (NumberingResult{0, 0}));
        EXPECT_TRUE(collected.chunkSizes.empty()) << mode;
    }
}

std::string Utf16Le(std::u16string_view text, bool mark)
{
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16Be(std::u16string_view text)
{
    std::string bytes = "\xFE\xFF";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

TEST(NumberFileToSink, KeepsTheEncodingOfTheFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        NumberingOptions options;
        std::string expected;
    };
    // "Привет" in Windows-1251 and in UTF-8.
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string privetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::vector<Case> cases = {
        {"UTF-8 mark stays in front of the first number",
         "\xEF\xBB\xBF" "a\r\nb",
         {"", ". ", 0, 0},
         "\xEF\xBB\xBF" "1. a\n2. b\n"},
        {"a file of only a UTF-8 mark keeps it",
         "\xEF\xBB\xBF",
         {"", ". ", 0, 1},
         "\xEF\xBB\xBF"},
        {"UTF-8 without mark takes a non-ASCII suffix as it is",
         privetUtf8 + "\n",
         {"", " \xE2\x86\x92 ", 0, 0},
         "1 \xE2\x86\x92 " + privetUtf8 + "\n"},
        {"Windows-1251 gets its prefix in Windows-1251",
         privet1251 + "\n\n",
         {"\xE2\x84\x96", ". ", 1, 0}, // "№" is 0xB9 in Windows-1251
         "\xB9" "1. " + privet1251 + "\n\n"},
        {"Windows-1251 with a character it lacks turns into UTF-8",
         privet1251 + "\n",
         {"\xE2\x86\x92 ", "", 0, 0}, // "→"
         "\xE2\x86\x92 1" + privetUtf8 + "\n"},
        {"Windows-1251 with an ASCII prefix stays byte for byte",
         "\xA0\n" + privet1251,
         {"", ". ", 2, 0},
         "1. \xA0\n2. " + privet1251 + "\n"},
        {"UTF-16 LE is numbered and encoded back with its mark",
         Utf16Le(u"\u041F\r\n\r\nb", true),
         {"\u2192", ". ", 1, 1},
         Utf16Le(u"\u21921. \u041F\n\n\u21922. b\n", true)},
        {"UTF-16 BE is numbered and encoded back with its mark",
         Utf16Be(u"x\ry"),
         {"", ". ", 0, 0},
         Utf16Be(u"1. x\n2. y\n")},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunkSize : {std::size_t{3}, kStreamChunkSize}) {
            Collected collected;
            const StreamNumberingOutcome outcome =
                NumberFileToSink(c.bytes, c.options, "\n", CollectInto(collected), chunkSize);
            EXPECT_TRUE(outcome.written) << c.name;
            EXPECT_EQ(collected.bytes, c.expected) << c.name << ", chunk " << chunkSize;
        }
    }
}

TEST(NumberFileToSink, UsesTheGivenLineBreakInEveryEncoding)
{
    Collected utf16;
    NumberFileToSink(Utf16Le(u"a\nb", true), {"", ". ", 0, 0}, "\r\n", CollectInto(utf16));
    EXPECT_EQ(utf16.bytes, Utf16Le(u"1. a\r\n2. b\r\n", true));

    Collected bom;
    NumberFileToSink("\xEF\xBB\xBF" "a", {"", "", 0, 0}, "\r\n", CollectInto(bom));
    EXPECT_EQ(bom.bytes, "\xEF\xBB\xBF" "1a\r\n");
}

TEST(NumberFileToSink, ReportsARefusedMark)
{
    int offered = 0;
    const StreamNumberingOutcome outcome =
        NumberFileToSink("\xEF\xBB\xBF" "a\n", {}, "\n", [&offered](std::string_view) {
            ++offered;
            return false;
        });
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(offered, 1);
}

} // namespace
} // namespace torvane
