#include "core/Numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

using enum EmptyLineMode;
using enum NumberAlignment;

TextLines Lines(std::vector<std::string> lines)
{
    return TextLines(std::move(lines));
}

std::vector<std::string> Ten()
{
    return {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
}

struct PassCase
{
    const char* name;
    std::vector<std::string> input;
    NumberingOptions options;
    std::vector<std::string> expected;
    NumberingResult result;
};

TEST(NumberLines, Cases)
{
    const std::vector<std::string> mixed = {"a", "", "b", "   ", "c"};
    const std::vector<PassCase> cases = {
        {"right alignment pads to the width of the count",
         Ten(),
         {"", ". ", Number, Right},
         {" 1. a", " 2. b", " 3. c", " 4. d", " 5. e", " 6. f", " 7. g", " 8. h", " 9. i",
          "10. j"},
         {10, 10}},
        {"left alignment writes numbers as they are",
         Ten(),
         {"", ". ", Number, Left},
         {"1. a", "2. b", "3. c", "4. d", "5. e", "6. f", "7. g", "8. h", "9. i", "10. j"},
         {10, 10}},
        {"skip leaves empty lines and numbers on without gaps",
         mixed,
         {"", ". ", Skip, Left},
         {"1. a", "", "2. b", "   ", "3. c"},
         {5, 3}},
        {"remove drops empty lines",
         mixed,
         {"", ". ", Delete, Left},
         {"1. a", "2. b", "3. c"},
         {3, 3}},
        {"number mode numbers empty lines too",
         {"", "x"},
         {"", ". ", Number, Left},
         {"1. ", "2. x"},
         {2, 2}},
        {"width comes from all lines in skip mode",
         {"", "", "", "x", "", "", "", "", "", ""},
         {"", ". ", Skip, Right},
         {"", "", "", " 1. x", "", "", "", "", "", ""},
         {10, 1}},
        {"removal keeps the width of the original count",
         {"", "a", "", "b", "", "c", "", "d", "", "e"},
         {"", ") ", Delete, Right},
         {" 1) a", " 2) b", " 3) c", " 4) d", " 5) e"},
         {5, 5}},
        {"nine lines have width one",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
         {"", ".", Number, Right},
         {"1.a", "2.b", "3.c", "4.d", "5.e", "6.f", "7.g", "8.h", "9.i"},
         {9, 9}},
        {"only empty lines are all removed",
         {"", " ", "\t", "\r"},
         {"", ". ", Delete, Right},
         {},
         {0, 0}},
        {"blanks in prefix and suffix count as text",
         {"a"},
         {" ", "", Number, Left},
         {" 1a"},
         {1, 1}},
        {"tab only is empty, no-break space is not",
         {"\t", "\xC2\xA0", "\x01\x1F "},
         {"<", ">", Skip, Left},
         {"\t", "<1>\xC2\xA0", "\x01\x1F "},
         {3, 1}},
        {"the line keeps its own blanks",
         {"  x  "},
         {"", ". ", Number, Left},
         {"1.   x  "},
         {1, 1}},
        {"numbering twice numbers the numbers",
         {"1. a"},
         {"", ". ", Number, Left},
         {"1. 1. a"},
         {1, 1}},
    };
    for (const PassCase& c : cases) {
        TextLines lines = Lines(c.input);
        const NumberingResult result = NumberLines(lines, c.options);
        EXPECT_EQ(lines, Lines(c.expected)) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(NumberLines, EmptyListInEveryModeAndAlignment)
{
    for (const EmptyLineMode mode : {Number, Skip, Delete}) {
        for (const NumberAlignment align : {Left, Right}) {
            TextLines lines;
            const NumberingResult result = NumberLines(lines, {"p", "s", mode, align});
            const int m = static_cast<int>(mode), a = static_cast<int>(align);
            EXPECT_EQ(lines.count(), 0u) << m << ' ' << a;
            EXPECT_EQ(result, (NumberingResult{0, 0})) << m << ' ' << a;
        }
    }
    EXPECT_EQ(NumberingResultText({0, 0}), "Всего строк: 0, из них пронумеровано: 0");
}

TEST(NumberLines, CountsAcrossDigitCarries)
{
    // Numbers are counted up in place; every carry into a new digit must come out right.
    std::vector<std::string> input(1234, "x");
    for (std::size_t i = 0; i < input.size(); i += 3)
        input[i].clear();
    for (const NumberAlignment align : {Left, Right}) {
        TextLines lines(input);
        const NumberingResult result = NumberLines(lines, {"[", "]", Delete, align});
        ASSERT_EQ(result.total, static_cast<std::int64_t>(lines.count()));
        for (std::size_t i = 0; i < lines.count(); ++i) {
            std::string label = std::to_string(i + 1);
            if (align == Right)
                label.insert(0, 4 - label.size(), ' ');
            ASSERT_EQ(lines.line(i), "[" + label + "]x") << "line " << i;
        }
    }
}

TEST(NumberingTexts, StatusTexts)
{
    EXPECT_EQ(NumberingResultText({12, 9}), "Всего строк: 12, из них пронумеровано: 9");
    EXPECT_EQ(LineCountText(42), "Всего строк: 42");
    EXPECT_EQ(NumberLabel(1), "1");
    EXPECT_EQ(NumberLabel(1000000), "1000000");
    EXPECT_EQ(NumberWidth(9), 1);
    EXPECT_EQ(NumberWidth(10), 2);
    EXPECT_EQ(NumberWidth(120), 3);
}

} // namespace
} // namespace torvane
