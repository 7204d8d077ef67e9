/*
 * Numbers lines through a list model and a streaming pass that must agree on the output and on the
 * result. The result holds the count of lines left in the output and of lines numbered.
 * ExpectNumbered runs the model on a list of lines, then feeds the same lines joined by LF to a
 * NumberingPass whole and in pieces of two, three and one byte. Labels, widths and empty-line
 * handling must not depend on where a piece ends. Cases cover the three empty-line modes, both
 * alignments, first numbers at the ends of the 64-bit range, digit carries and the status texts.
 */
#include "core/Numbering.h"
#include "core/StreamNumbering.h"
#include "tests/core/SinkTestSupport.h"
#include "tests/support/NumberingModel.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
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

// result is the count of lines left in the output and of lines numbered: {5, 3} when Skip keeps
// two empty lines among five.
struct PassCase
{
    const char* name;
    std::vector<std::string> input;
    NumberingOptions options;
    std::vector<std::string> expected;
    NumberingResult result;
};

// The model on the list, and the pass on the lines joined by LF (the window's form), fed whole,
// in pieces that end at the breaks and in pieces that do not, and a byte at a time.
void ExpectNumbered(const PassCase& c)
{
    // The model numbers the list in place, so lines is compared after the call.
    TextLines lines = Lines(c.input);
    EXPECT_EQ(model::NumberLines(lines, c.options), c.result) << c.name;
    EXPECT_EQ(lines, Lines(c.expected)) << c.name;

    const std::string text = JoinLines(Lines(c.input), "\n");
    const std::string expected = JoinLines(Lines(c.expected), "\n");
    // Pieces of one, two and three bytes end both inside lines and right at the breaks, and the
    // full size feeds the text as one piece.
    for (const std::size_t pieceSize :
         {text.size(), std::size_t{2}, std::size_t{3}, std::size_t{1}}) {
        testing::LaggingSink numbered;
        // The pass is told the line count before any byte arrives. The width cases below show that
        // the label width follows that count, lines later skipped or removed included.
        NumberingPass pass(c.options, c.input.size(), "\n", numbered, LineBreaks::Lf);
        for (std::size_t at = 0; at < text.size(); at += pieceSize)
            pass.feed(std::string_view(text).substr(at, pieceSize));
        const StreamNumberingOutcome outcome = pass.finish();
        EXPECT_EQ(numbered.bytes, expected) << c.name << ", pieces of " << pieceSize;
        EXPECT_EQ(outcome.result, c.result) << c.name << ", pieces of " << pieceSize;
    }
}

TEST(NumberingPass, Cases)
{
    // "" and "   " count as empty lines: Skip leaves them as they are, and Delete drops them.
    const std::vector<std::string> mixed = {"a", "", "b", "   ", "c"};
    // Width follows the count of input lines, not of lines numbered: ten lines with one numbered
    // still pad "1" to " 1".
    const std::vector<PassCase> cases = {
        {"right alignment pads to the width of the count",
         Ten(),
         {"", ". ", Number, Right},
         {" 1. a", " 2. b", " 3. c", " 4. d", " 5. e", " 6. f", " 7. g", " 8. h", " 9. i", "10. j"},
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
    for (const PassCase& c : cases)
        ExpectNumbered(c);
}

// No prefix and the suffix ". ", with the given first number; these cases expect a step of one.
NumberingOptions From(std::int64_t first, EmptyLineMode mode, NumberAlignment alignment)
{
    NumberingOptions options{"", ". ", mode, alignment};
    options.firstNumber = first;
    return options;
}

TEST(NumberingPass, FirstNumberCases)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::string> abc = {"a", "b", "c"};
    // The width is that of the wider of the first and last label, minus sign included. From -2
    // over four lines the labels run -2 to 1, so 0 and 1 each get one space when aligned right.
    const std::vector<PassCase> cases = {
        {"the width is that of the last number",
         abc,
         From(98, Number, Right),
         {" 98. a", " 99. b", "100. c"},
         {3, 3}},
        {"left alignment", abc, From(98, Number, Left), {"98. a", "99. b", "100. c"}, {3, 3}},
        {"from zero", abc, From(0, Number, Right), {"0. a", "1. b", "2. c"}, {3, 3}},
        {"the minus sign counts in the width",
         abc,
         From(-10, Number, Right),
         {"-10. a", " -9. b", " -8. c"},
         {3, 3}},
        {"through zero, widest at the start",
         {"a", "b", "c", "d"},
         From(-2, Number, Right),
         {"-2. a", "-1. b", " 0. c", " 1. d"},
         {4, 4}},
        {"through zero, left",
         {"a", "b", "c", "d"},
         From(-2, Number, Left),
         {"-2. a", "-1. b", "0. c", "1. d"},
         {4, 4}},
        {"through zero, as wide at both ends",
         std::vector<std::string>(12, "x"),
         From(-1, Number, Right),
         {"-1. x", " 0. x", " 1. x", " 2. x", " 3. x", " 4. x", " 5. x", " 6. x", " 7. x", " 8. x",
          " 9. x", "10. x"},
         {12, 12}},
        {"skipped lines count for the width, not for the numbers",
         {"", "", "", "x", "", "", "", "", "", ""},
         From(5, Skip, Right),
         {"", "", "", " 5. x", "", "", "", "", "", ""},
         {10, 1}},
        {"removed lines count for the width, negative numbers rebuilt",
         {"a", "", "b", "", "c"},
         From(-3, Delete, Right),
         {"-3. a", "-2. b", "-1. c"},
         {3, 3}},
        {"past the largest 64-bit number",
         {"a", "b"},
         From(kMax, Number, Right),
         {"9223372036854775807. a", "9223372036854775808. b"},
         {2, 2}},
        {"from the smallest 64-bit number",
         {"a", "b"},
         From(kMin, Number, Right),
         {"-9223372036854775808. a", "-9223372036854775807. b"},
         {2, 2}},
    };
    for (const PassCase& c : cases)
        ExpectNumbered(c);
}

// With a prefix and suffix set, every mode and alignment still gives no output for no lines, and a
// result of {0, 0}.
TEST(NumberingPass, EmptyListInEveryModeAndAlignment)
{
    for (const EmptyLineMode mode : {Number, Skip, Delete}) {
        for (const NumberAlignment align : {Left, Right}) {
            SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << ", alignment "
                                              << static_cast<int>(align));
            ExpectNumbered({"no lines", {}, {"p", "s", mode, align}, {}, {0, 0}});
        }
    }
    EXPECT_EQ(NumberingResultText({0, 0}), "Всего строк: 0, из них пронумеровано: 0");
}

TEST(NumberingPass, CountsAcrossDigitCarries)
{
    // Numbers are counted up in place; every carry into a new digit, and every step towards and
    // through zero, must come out right.
    std::vector<std::string> input(1234, "x");
    // Every third line, from the first on, is emptied, so Delete drops (1234 + 2) / 3 = 412 lines
    // and 822 are numbered.
    for (std::size_t i = 0; i < input.size(); i += 3)
        input[i].clear();
    for (const std::int64_t first : {1, 995, -5, -1234, -99999}) {
        for (const NumberAlignment align : {Left, Right}) {
            NumberingOptions options{"[", "]", Delete, align};
            options.firstNumber = first;
            // The widest label the count of lines allows, as written out by hand.
            const std::size_t width = std::max(
                std::to_string(first).size(),
                std::to_string(first + static_cast<std::int64_t>(input.size()) - 1).size());
            std::vector<std::string> expected;
            // Labels run over the 822 lines left after Delete, but the width counts all 1234 input
            // lines. From 995 the width is four, that of 2228, though the last label written is
            // 995 + 821 = 1816.
            for (std::size_t i = 0; i < input.size() - (input.size() + 2) / 3; ++i) {
                std::string label = std::to_string(first + static_cast<std::int64_t>(i));
                if (align == Right)
                    label.insert(0, width - label.size(), ' ');
                expected.push_back("[" + label + "]x");
            }
            const auto count = static_cast<std::int64_t>(expected.size());
            SCOPED_TRACE(::testing::Message()
                         << "first " << first << ", alignment " << static_cast<int>(align));
            ExpectNumbered({"carries", input, options, expected, {count, count}});
        }
    }
}

// NumberLabel with two arguments writes first plus an offset: -5 with 5 gives 0. kMax with 2^62
// gives 13835058055282163711, past the signed range. NumberWidth is the digit count, 9 giving 1
// and 10 giving 2.
TEST(NumberingTexts, StatusTexts)
{
    EXPECT_EQ(NumberingResultText({12, 9}), "Всего строк: 12, из них пронумеровано: 9");
    EXPECT_EQ(LineCountText(42), "Всего строк: 42");
    EXPECT_EQ(NumberLabel(1), "1");
    EXPECT_EQ(NumberLabel(1000000), "1000000");
    EXPECT_EQ(NumberWidth(9), 1);
    EXPECT_EQ(NumberWidth(10), 2);
    EXPECT_EQ(NumberWidth(120), 3);
    EXPECT_EQ(NumberLabel(std::int64_t{-5}, 2), "-3");
    EXPECT_EQ(NumberLabel(std::int64_t{-5}, 5), "0");
    EXPECT_EQ(NumberLabel(std::int64_t{-5}, 7), "2");
    EXPECT_EQ(NumberLabel(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808");
    EXPECT_EQ(NumberLabel(std::numeric_limits<std::int64_t>::max(), std::uint64_t{1} << 62),
              "13835058055282163711");
}

} // namespace
} // namespace torvane
