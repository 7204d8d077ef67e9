/*
 * Checks, case by case, how OldLabel measures a label already standing at a line's start, and how
 * SuffixJoinsNumber tells a suffix that would run into the number before it. Shape builds options
 * that set only the parts a label's shape depends on. Each row of the first table gives a line and
 * the length that OldLabel(options).length must return for it. Each row of the second table pairs
 * a suffix and a style with whether the two join.
 */
#include "core/OldLabel.h"

#include <gtest/gtest.h>
#include <string>

namespace torvane {
namespace {

using enum NumberStyle;
// The length a row expects when its line holds no label of the options' shape; it equals
// std::string_view::npos.
constexpr std::size_t kNone = std::string_view::npos;

// Sets only the prefix, the suffix and the style, and leaves every other field at
// NumberingOptions' defaults; the style is Decimal unless a row names another.
NumberingOptions Shape(std::string prefix, std::string suffix, NumberStyle style = Decimal)
{
    NumberingOptions options;
    options.prefix = std::move(prefix);
    options.suffix = std::move(suffix);
    options.style = style;
    return options;
}

TEST(OldLabel, TakesTheLabelAPassWritesAndNothingElse)
{
    // With these options "   7. text" gives 6: three blanks of padding, one digit, then the two
    // bytes of ". ". "3." gives 2, because a suffix's blank may be missing at the line's end.
    const NumberingOptions plain = Shape("", ". ");
    const struct
    {
        const char* name;
        NumberingOptions options;
        std::string line;
        std::size_t length;
    } cases[] = {
        {"a number and the suffix", plain, "12. text", 4},
        {"padding in front", plain, "   7. text", 6},
        {"zeros in front, a sign", plain, "-007. x", 6},
        {"the value does not matter", plain, "99999999999999999999999. x", 25},
        {"only the first label goes", plain, "1. 2. x", 3},
        {"the line's own blanks stay", plain, "1.   x", 3},
        {"a label alone", plain, "3. ", 3},
        {"the suffix's blank lost at the line's end", plain, "3.", 2},
        {"the blank lost, but not at the end", plain, "3.x", kNone},
        {"no suffix", plain, "12 apples", kNone},
        {"no number", plain, ". x", kNone},
        {"a sign alone", plain, "-. x", kNone},
        {"a bullet", plain, "- item", kNone},
        {"a sign after the padding only", plain, "1-2. x", kNone},
        {"an empty line", plain, "", kNone},
        {"blanks", plain, "   ", kNone},
        {"a tab is no padding", plain, "\t1. x", kNone},
        {"prefix and suffix", Shape("[", "] "), "[ 3] x", 5},
        {"padding in front of the prefix", Shape("[", "] "), "  [3] x", 6},
        {"a prefix that starts with spaces", Shape(" (", ") "), " ( 1) x", 6},
        {"the prefix's spaces may be missing", Shape(" (", ") "), "(1) x", 4},
        {"no prefix", Shape("[", "] "), "3] x", kNone},
        {"a suffix of two blanks, both lost", Shape("", ".  "), "3.", 2},
        {"a suffix of two blanks, one lost", Shape("", ".  "), "3. ", 3},
        {"a tab in the suffix, lost", Shape("", ".\t"), "3.", 2},
        {"a suffix of blanks only, lost", Shape("", " "), "12", 2},
        {"roman numerals", Shape("", ". ", Roman), "xiv. x", 5},
        {"roman capitals", Shape("", ") ", UpperRoman), " MCMXCIV) x", 10},
        {"a roman numeral of the other case", Shape("", ". ", Roman), "XIV. x", kNone},
        {"no numeral this program writes", Shape("", ". ", Roman), "iiii. x", kNone},
        {"a word that is no numeral", Shape("", ". ", Roman), "dim. x", kNone},
        {"letters", Shape("", ") ", Alpha), "zz) x", 4},
        {"capital letters", Shape("(", ") ", UpperAlpha), "(AB) x", 5},
        {"letters of the other case", Shape("", ") ", Alpha), "B) x", kNone},
        {"digits are no letters", Shape("", ") ", Alpha), "1) x", kNone},
    };
    // Each row builds its own OldLabel from its options, and a row that fails prints its name and
    // its line.
    for (const auto& c : cases)
        EXPECT_EQ(OldLabel(c.options).length(c.line), c.length) << c.name << ": " << c.line;
}

// An empty suffix, or a "0" after decimal digits, leaves no mark where the number ends; ". ", "-"
// and a letter do mark it.
TEST(SuffixJoinsNumber, WhereTheEndOfANumberCannotBeTold)
{
    const struct
    {
        const char* suffix;
        NumberStyle style;
        bool joins;
    } cases[] = {
        {"", Decimal, true},     {"0", Decimal, true},     {". ", Decimal, false},
        {"-", Decimal, false},   {"a", Decimal, false},    {"x)", Roman, true},
        {"X)", Roman, false},    {"a)", Roman, false},     {"X)", UpperRoman, true},
        {"b", Alpha, true},      {"B", Alpha, false},      {"1", Alpha, false},
        {"B", UpperAlpha, true}, {" ", UpperAlpha, false},
    };
    // The style is printed as its underlying integer, so a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(SuffixJoinsNumber(c.suffix, c.style), c.joins)
            << "'" << c.suffix << "' after style " << static_cast<int>(c.style);
}

} // namespace
} // namespace torvane
