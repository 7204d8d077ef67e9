/*
 * Checks the shared line-break rules: CR LF, a lone CR and a lone LF each end one line, a break at
 * the very end opens no further empty line, and NUL is ordinary text. SplitLines, CountLines and
 * the break finders must agree on every case, and JoinLines writes the break back after each line.
 */
#include "core/TextLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane {
namespace {

TEST(SplitLines, BreakRules)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    };
    // A trailing break ends its line without starting another, so "abc\r\n\r\n" has two lines, not
    // three. In "a\r\r\nb" the first CR is lone and the CR LF after it is one break, giving three
    // lines.
    const std::vector<Case> cases = {
        {"", {}},
        {"abc", {"abc"}},
        {"abc\r\n", {"abc"}},
        {"abc\r\n\r\n", {"abc", ""}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\n", {""}},
        {"\r\r", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        const TextLines lines = SplitLines(c.text);
        EXPECT_EQ(lines, TextLines(c.lines)) << '"' << c.text << '"';
        // CountLines must give the same count as the split, without building the lines; empty text
        // counts as zero lines.
        EXPECT_EQ(CountLines(c.text), c.lines.size()) << '"' << c.text << '"';
    }
}

TEST(FindLineBreak, FindsTheNextBreakAndWhatItIs)
{
    const std::string far(10000, 'x'); // beyond the first pieces searched
    const struct
    {
        const char* name;
        std::string text;
        std::size_t from;
        std::size_t at;
        std::string_view found;
    } cases[] = {
        {"LF", "a\nb\r\n", 0, 1, "\n"},
        {"CR LF", "a\r\nb\n", 0, 1, "\r\n"},
        {"lone CR before an LF later", "a\rb\n", 0, 1, "\r"},
        {"CR at the very end", "a\r", 0, 1, "\r"},
        {"LF then CR are two breaks", "\n\r", 0, 0, "\n"},
        {"CR CR LF: a lone CR first", "\r\r\n", 0, 0, "\r"},
        {"from inside the text", "a\r\nb\rc", 3, 4, "\r"},
        {"from the LF of a CR LF", "a\r\n", 2, 2, "\n"},
        {"from the end", "a\n", 2, 2, ""},
        {"no break", "abc", 0, 3, ""},
        {"empty", "", 0, 0, ""},
        {"NUL is no break", std::string("a\0b", 3), 0, 3, ""},
        {"CR far from any LF", far + "\r" + far, 0, far.size(), "\r"},
        {"LF far away", far + "\n", 0, far.size(), "\n"},
        {"CR LF across the pieces searched", std::string(4095, 'x') + "\r\n", 0, 4095, "\r\n"},
    };
    // Where no break follows the start, at is the text's size and found is empty: "abc" from 0
    // gives 3.
    for (const auto& c : cases) {
        const LineBreakAt found = FindLineBreak(c.text, c.from);
        EXPECT_EQ(found.at, c.at) << c.name;
        EXPECT_EQ(found.text, c.found) << c.name;
        // FirstLineBreak takes no start, so it is compared only on cases that search from the
        // beginning.
        if (c.from == 0) {
            EXPECT_EQ(FirstLineBreak(c.text), c.found) << c.name;
        }
    }
}

TEST(JoinLines, EveryLineEndsWithTheBreak)
{
    // The last line also gets the break, so three lines give three breaks and no lines give empty
    // text.
    EXPECT_EQ(JoinLines(TextLines({"a", "", "b"}), "\r\n"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines(TextLines(), "\r\n"), "");
}

} // namespace
} // namespace torvane
