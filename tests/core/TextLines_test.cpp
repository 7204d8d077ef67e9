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
        EXPECT_EQ(CountLines(c.text), c.lines.size()) << '"' << c.text << '"';
    }
}

TEST(JoinLines, EveryLineEndsWithTheBreak)
{
    EXPECT_EQ(JoinLines(TextLines({"a", "", "b"}), "\r\n"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines(TextLines(), "\r\n"), "");
}

} // namespace
} // namespace torvane
