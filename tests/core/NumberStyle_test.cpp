/*
 * Writes numbers in decimal, Roman or letter styles, reads Roman numerals back, and works out
 * where a sequence leaves a style's range. A number is a sign flag and a 64-bit magnitude, so a
 * sequence can run one step past the signed 64-bit range and still be written exactly. Roman
 * numerals run from 1 to 3999 in either case, and letters count from 1 as a=1, z=26, aa=27 with no
 * upper end.
 */
#include "core/NumberStyle.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace torvane {
namespace {

using enum NumberStyle;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// NumbersInRange returns kEndless when no number of the sequence falls outside the style.
constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();
// kTwoTo63 is the magnitude of the smallest int64 and one past the largest, so {true, kTwoTo63} is
// the smallest int64 and {false, kTwoTo63} is one past the largest.
constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;

TEST(NumberText, WritesEachStyleUpToItsEdges)
{
    const struct
    {
        SignedNumber number;
        NumberStyle style;
        const char* text;
    } cases[] = {
        {{false, 0}, Decimal, "0"},
        {{true, 7}, Decimal, "-7"},
        {{true, kTwoTo63}, Decimal, "-9223372036854775808"},
        {{false, kTwoTo63}, Decimal, "9223372036854775808"},
        {{false, 1}, Roman, "i"},
        {{false, 4}, Roman, "iv"},
        {{false, 9}, Roman, "ix"},
        {{false, 14}, Roman, "xiv"},
        {{false, 40}, Roman, "xl"},
        {{false, 90}, Roman, "xc"},
        {{false, 400}, Roman, "cd"},
        {{false, 900}, Roman, "cm"},
        {{false, 1994}, Roman, "mcmxciv"},
        {{false, 3888}, Roman, "mmmdccclxxxviii"},
        {{false, 3999}, Roman, "mmmcmxcix"},
        {{false, 3999}, UpperRoman, "MMMCMXCIX"},
        {{false, 1}, Alpha, "a"},
        {{false, 26}, Alpha, "z"},
        {{false, 27}, Alpha, "aa"},
        {{false, 52}, Alpha, "az"},
        {{false, 53}, Alpha, "ba"},
        {{false, 702}, Alpha, "zz"},
        {{false, 703}, Alpha, "aaa"},
        {{false, 18278}, Alpha, "zzz"},
        {{false, 18279}, Alpha, "aaaa"},
        {{false, 18279}, UpperAlpha, "AAAA"},
        {{false, static_cast<std::uint64_t>(kMax)}, Alpha, "crpxnlskvljfhg"},
        // Counting on by one goes past the 64-bit range.
        {{false, kTwoTo63}, Alpha, "crpxnlskvljfhh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText(c.number, c.style), c.text) << c.text;
}

// Each numeral from 1 to 3999 reads back to its value in its own case and to 0 in the other case.
// Any text not in the form NumberText writes also reads as 0: four of a kind, a wrong subtractive
// pair, a trailing extra letter.
TEST(RomanValue, ReadsOnlyTheNumeralsThisProgramWrites)
{
    for (int value = 1; value <= 3999; ++value) {
        const std::string small = NumberText({false, static_cast<std::uint64_t>(value)}, Roman);
        const std::string capital =
            NumberText({false, static_cast<std::uint64_t>(value)}, UpperRoman);
        ASSERT_EQ(RomanValue(small, Roman), value) << small;
        ASSERT_EQ(RomanValue(capital, UpperRoman), value) << capital;
        ASSERT_EQ(RomanValue(small, UpperRoman), 0) << small << " in capitals";
    }
    for (const char* none :
         {"", "iiii", "ic", "vx", "mmmm", "xm", "iix", "mix1", "mcmxcixx", "mmmdccclxxxviiii"})
        EXPECT_EQ(RomanValue(none, Roman), 0) << none;
}

// The count covers the numbers written before the first one the style cannot write. Roman from
// 3999 by -1000 gives 3999, 2999, 1999 and 999, then -1, so the count is 4; Alpha from 5 by -2
// stops at -1 after three.
TEST(NumbersInRange, CountsTheNumbersBeforeTheFirstTheStyleCannotWrite)
{
    const struct
    {
        std::int64_t first;
        std::int64_t step;
        NumberStyle style;
        std::uint64_t count;
    } cases[] = {
        {1, 1, Decimal, kEndless},
        {kMax, 1, Decimal, kEndless},
        {kMax - 3, 2, Decimal, 2},
        {kMin + 2, -1, Decimal, 3},
        {kMax, -1, Decimal, kEndless},
        {0, kMax, Decimal, 2},
        {-1, kMin, Decimal, 1},
        {0, kMin, Decimal, 2},
        {kMin, kMin, Decimal, 1},
        {kMin, kMax, Decimal, 3},
        {1, 1, Roman, 3999},
        {3999, 1, UpperRoman, 1},
        {4000, 1, Roman, 0},
        {0, 1, Roman, 0},
        {3999, -1000, Roman, 4},
        {1, 1, Alpha, kEndless},
        {0, 1, Alpha, 0},
        {-5, 1, UpperAlpha, 0},
        {5, -2, Alpha, 3},
        {kMax, 1, Alpha, kEndless},
        {kMax - 1, 2, Alpha, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumbersInRange(c.first, c.step, c.style), c.count)
            << c.first << " by " << c.step << " in style " << static_cast<int>(c.style);
}

// The number is first plus step times index, as a sign and a magnitude. kMin + 1 by -3 at index 1
// is -(2^63 - 1) - 3, a magnitude of 2^63 + 2 that no int64 holds.
TEST(NumberInSequence, IsExactAlsoOneStepPastTheRange)
{
    const struct
    {
        std::int64_t first;
        std::int64_t step;
        std::uint64_t index;
        SignedNumber number;
    } cases[] = {
        {5, 3, 0, {false, 5}},
        {5, -3, 4, {true, 7}},
        {-2, 1, 2, {false, 0}},
        {kMax, 1, 1, {false, kTwoTo63}},
        {kMax - 1, 2, 1, {false, kTwoTo63}},
        {kMin + 1, -3, 1, {true, kTwoTo63 + 2}},
        {kMax, kMax, 1, {false, 2 * (kTwoTo63 - 1)}},
        {3999, kMax, 1, {false, static_cast<std::uint64_t>(kMax) + 3999}},
        // The one sum beyond 64 bits saturates, its sign kept.
        {kMin, kMin, 1, {true, std::numeric_limits<std::uint64_t>::max()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberInSequence(c.first, c.step, c.index), c.number)
            << c.first << " by " << c.step << " at " << c.index;
}

} // namespace
} // namespace torvane
