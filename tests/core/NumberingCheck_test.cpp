/*
 * Scans a text before a numbering pass and names the first line that would stop it, with the
 * reason. Renumbering stops at a line to be numbered that has no old label. In any mode, a line
 * stops the pass if its number lies outside the style's range; such a stop also carries that
 * number. Each case runs on the scalar path and on the best vector path of the machine, and both
 * must give the same stop.
 */
#include "core/NumberingCheck.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace torvane {
namespace {

using enum EmptyLineMode;
using enum NumberStyle;
using Reason = NumberingStop::Reason;

// Prefix, suffix and alignment stay at their defaults; style, first number and step default to
// Decimal from 1 by 1.
NumberingOptions Options(EmptyLineMode mode, bool renumber, NumberStyle style = Decimal,
                         std::int64_t first = 1, std::int64_t step = 1)
{
    NumberingOptions options;
    options.emptyLineMode = mode;
    options.renumber = renumber;
    options.style = style;
    options.firstNumber = first;
    options.step = step;
    return options;
}

TEST(CheckNumbering, FindsTheFirstLineThatWouldStopThePass)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::string list = "1. a\r\n\r\n2. b\r\n";
    const struct
    {
        const char* name;
        std::string text;
        NumberingOptions options;
        NumberingStop stop;
        std::uint64_t keptLines; // when renumbering and not stopped
    } cases[] = {
        {"every numbered line labelled", "1. a\n3.\n2. b", Options(Number, true), {}, 3},
        {"an empty line needs a label when it is numbered",
         list,
         Options(Number, true),
         {Reason::NoOldLabel, 2, {}},
         0},
        {"an empty line is left alone when skipped", list, Options(Skip, true), {}, 3},
        {"an empty line is left alone when removed", list, Options(Delete, true), {}, 2},
        {"a label alone leaves an empty line, removed",
         "1. a\n2.\n3. c\n",
         Options(Delete, true),
         {},
         2},
        {"a plain text is no list",
         "1999. was a year\nand so on\n",
         Options(Skip, true),
         {Reason::NoOldLabel, 2, {}},
         1},
        {"a line that breaks at a lone CR",
         "1. a\r2. b\rc",
         Options(Number, true),
         {Reason::NoOldLabel, 3, {}},
         2},
        {"no renumbering, in range: nothing read", "a\nb\n", Options(Number, false), {}, 0},
        {"roman numerals end at 3999",
         "a\n\nb\nc\n",
         Options(Skip, false, Roman, 3998),
         {Reason::OutOfRange, 4, {false, 4000}},
         3},
        {"letters start at 1",
         "\n\na\n",
         Options(Delete, false, Alpha, 0),
         {Reason::OutOfRange, 3, {false, 0}},
         2},
        {"past the 64-bit range by a step",
         "a\nb\nc\n",
         Options(Number, false, Decimal, kMax - 2, 2),
         {Reason::OutOfRange, 3, {false, (std::uint64_t{1} << 63) + 1}},
         2},
        {"a missing label found before the range's end",
         "x\n",
         Options(Number, true, Roman, 0),
         {Reason::NoOldLabel, 1, {}},
         0},
    };
    for (const auto& c : cases) {
        for (const StreamVectorPath path : {StreamVectorPath::Scalar, BestStreamVectorPath()}) {
            // The third argument is the count of lines the check is told. text.size() + 1 is never
            // below the true count, since every line but the last ends in a break of at least one
            // byte.
            const TextCheck check = CheckNumbering(c.text, c.options, c.text.size() + 1, path);
            EXPECT_EQ(check.stop, c.stop) << c.name;
            // The lines kept matter only to a pass that goes ahead.
            if (c.options.renumber && !c.stop) {
                EXPECT_EQ(check.keptLines, c.keptLines) << c.name;
            }
        }
    }
}

TEST(CheckNumbering, ReadsNoLineWhenNoneCanStopThePass)
{
    // Roman numerals on three lines, told so: the text is not read, so what it holds is moot.
    const std::string text(10000, '\n');
    EXPECT_FALSE(CheckNumbering(text, Options(Number, false, Roman), 3).stop);
    EXPECT_TRUE(CheckNumbering(text, Options(Number, false, Roman), text.size()).stop);
}

} // namespace
} // namespace torvane
