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
         "\xEF\xBB\xBF"
         "a\r\nb",
         {"", ". ", Number, Left},
         "\xEF\xBB\xBF"
         "1. a\n2. b\n"},
        {"a file of only a UTF-8 mark keeps it", "\xEF\xBB\xBF", {"", ". ", Number, Right}, "\xEF\xBB\xBF"},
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
    NumberFileToSink(Utf16Le(u"a\nb", true), {"", ". ", Number, Left}, "\r\n", utf16);
    EXPECT_EQ(utf16.bytes, Utf16Le(u"1. a\r\n2. b\r\n", true));

    LaggingSink bom;
    NumberFileToSink("\xEF\xBB\xBF"
                     "a",
                     {"", "", Number, Left}, "\r\n", bom);
    EXPECT_EQ(bom.bytes, "\xEF\xBB\xBF"
                         "1a\r\n");
}

TEST(NumberFileToSink, ReportsARefusedMark)
{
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
