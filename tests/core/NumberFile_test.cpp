/*
 * Numbers a whole file's bytes into a sink while keeping the file's own encoding, byte order mark
 * and line break, and finds the first line break of a file in its own code units. Each encoding
 * case runs twice: fed in three-byte chunks and in the stream's own chunk size, so a mark or
 * character split across chunks must come out the same. A sink that refuses the mark must still be
 * finished once, with the outcome saying nothing was written. Two helpers build UTF-16 bytes in
 * each byte order, both for inputs and for expected output.
 */
#include "core/NumberFile.h"
#include "tests/core/SinkTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane {
namespace {

using enum EmptyLineMode;
using enum NumberAlignment;

using testing::LaggingSink;
using testing::RefusingSink;

// Puts each UTF-16 code unit low byte first, with FF FE in front only when mark is set, so a case
// can also build a marked file with text appended after it; u"a" with mark gives FF FE 61 00.
std::string Utf16Le(std::u16string_view text, bool mark)
{
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Puts each unit high byte first and always adds the mark FE FF, so every big-endian case here
// carries its mark.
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
    // Every expected output ends in the given break "\n", even where the input ended without one;
    // CR LF and lone CR in the input come out as that break too.
    const std::vector<Case> cases = {
        {"UTF-8 mark stays in front of the first number",
         "\xEF\xBB\xBF"
         "a\r\nb",
         {"", ". ", Number, Left},
         "\xEF\xBB\xBF"
         "1. a\n2. b\n"},
        {"a file of only a UTF-8 mark keeps it",
         "\xEF\xBB\xBF",
         {"", ". ", Number, Right},
         "\xEF\xBB\xBF"},
        {"UTF-8 without mark takes a non-ASCII suffix as it is",
         privetUtf8 + "\n",
         {"", " \xE2\x86\x92 ", Number, Left},
         "1 \xE2\x86\x92 " + privetUtf8 + "\n"},
        {"Windows-1251 gets its prefix in Windows-1251",
         privet1251 + "\n\n",
         {"\xE2\x84\x96", ". ", Skip, Left}, // "№" is 0xB9 in Windows-1251
         "\xB9"
         "1. " +
             privet1251 + "\n\n"},
        {"Windows-1251 with a character it lacks turns into UTF-8",
         privet1251 + "\n",
         {"\xE2\x86\x92 ", "", Number, Left}, // "→"
         "\xE2\x86\x92 1" + privetUtf8 + "\n"},
        {"Windows-1251 with an ASCII prefix stays byte for byte",
         "\xA0\n" + privet1251,
         {"", ". ", Delete, Left},
         "1. \xA0\n2. " + privet1251 + "\n"},
        {"UTF-16 LE is numbered and encoded back with its mark",
         Utf16Le(u"\u041F\r\n\r\nb", true),
         {"\u2192", ". ", Skip, Right},
         Utf16Le(u"\u21921. \u041F\n\n\u21922. b\n", true)},
        {"UTF-16 BE is numbered and encoded back with its mark",
         Utf16Be(u"x\ry"),
         {"", ". ", Number, Left},
         Utf16Be(u"1. x\n2. y\n")},
    };
    for (const Case& c : cases) {
        // Three-byte chunks cut the three-byte UTF-8 mark, multi-byte characters and two-byte
        // UTF-16 units across feeds, and these must not change a single output byte.
        for (const std::size_t chunkSize : {std::size_t{3}, kStreamChunkSize}) {
            LaggingSink collected;
            const StreamNumberingOutcome outcome =
                NumberFileToSink(c.bytes, c.options, "\n", collected, chunkSize);
            EXPECT_TRUE(outcome.written) << c.name;
            EXPECT_EQ(collected.finished, 1) << c.name;
            EXPECT_EQ(collected.bytes, c.expected) << c.name << ", chunk " << chunkSize;
        }
    }
}

TEST(NumberFileToSink, UsesTheGivenLineBreakInEveryEncoding)
{
    LaggingSink utf16;
    // The break is passed as the bytes CR LF, yet the UTF-16 output holds it as two whole UTF-16
    // units after each line, behind the kept mark.
    NumberFileToSink(Utf16Le(u"a\nb", true), {"", ". ", Number, Left}, "\r\n", utf16);
    EXPECT_EQ(utf16.bytes, Utf16Le(u"1. a\r\n2. b\r\n", true));

    LaggingSink bom;
    // A file with no break at all still gets the given break after its one numbered line, and the
    // mark stays ahead of the first number.
    NumberFileToSink("\xEF\xBB\xBF"
                     "a",
                     {"", "", Number, Left}, "\r\n", bom);
    EXPECT_EQ(bom.bytes, "\xEF\xBB\xBF"
                         "1a\r\n");
}

TEST(NumberFileToSink, ReportsARefusedMark)
{
    // Only one offer may reach the sink, the refused mark: nothing is offered after it, yet the
    // sink is still finished once and the outcome reports no write.
    RefusingSink sink(1);
    EXPECT_FALSE(NumberFileToSink("\xEF\xBB\xBF"
                                  "a\n",
                                  {}, "\n", sink)
                     .written);
    EXPECT_EQ(sink.offered, 1);
    EXPECT_EQ(sink.finished, 1);
}

} // namespace
} // namespace torvane

namespace torvane {
namespace {

// The result is the first break's form, LF, CR LF or lone CR, in single bytes whatever the file's
// encoding, and an empty view means no break. UTF-16 is read in whole two-byte units after the
// mark, so 0A or 0D bytes inside other units are no break. A trailing odd byte is not read, so a
// CR in the last whole unit is a lone CR.
TEST(FirstLineBreakOfFile, IsTheFirstBreakInTheFilesOwnUnits)
{
    const struct
    {
        const char* name;
        std::string bytes;
        std::string_view expected;
    } cases[] = {
        {"LF", "a\nb\r\n", "\n"},
        {"CR LF", "a\r\nb\n", "\r\n"},
        {"lone CR", "a\rb\r\n", "\r"},
        {"CR at the very end", "a\r", "\r"},
        {"no break", "abc", ""},
        {"empty", "", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xD0\x90\r\n", "\r\n"},
        {"Windows-1251", "\xC0\xE1\r", "\r"},
        {"UTF-16 LE", Utf16Le(u"a\r\nb", true), "\r\n"},
        {"UTF-16 LE, lone CR", Utf16Le(u"a\rb\n", true), "\r"},
        {"UTF-16 LE, CR as the last unit", Utf16Le(u"ab\r", true), "\r"},
        {"UTF-16 BE", Utf16Be(u"a\nb\r\n"), "\n"},
        // The bytes 0A and 0D inside other code units are no breaks: U+0A0D, U+0D0A.
        {"UTF-16 LE, break bytes in other units", Utf16Le(u"\u0A0D\u0D0A\r", true), "\r"},
        {"UTF-16 BE without any break", Utf16Be(u"\u0D0A\u0A0D"), ""},
        // A stray byte after the last whole unit is no character, nor a break.
        {"UTF-16 LE, a stray LF after the mark", "\xFF\xFE\n", ""},
        {"UTF-16 LE, a stray LF after a CR", Utf16Le(u"a\r", true) + "\n", "\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstLineBreakOfFile(c.bytes), c.expected) << c.name;
}

} // namespace
} // namespace torvane
