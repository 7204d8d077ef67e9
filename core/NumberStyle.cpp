/*
 * Converts between 64-bit numbers and the text of each numbering style, and works out how far a
 * sequence first, first + step, ... can run. Numbers travel as SignedNumber (sign and magnitude),
 * so AddToNumber and NumberInSequence can give the value one step past either end of the 64-bit
 * range. NumberText writes that value as decimal digits, as roman numerals from the shared
 * kRomanParts table, or as bijective base-26 letters. StyleRange bounds each style and
 * NumbersInRange turns that bound into a count.
 */
#include "core/NumberStyle.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace torvane {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

std::uint64_t Magnitude(std::int64_t value)
{
    // Through unsigned arithmetic, so that the lowest number has one too.
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

bool Capitals(NumberStyle style)
{
    return style == NumberStyle::UpperRoman || style == NumberStyle::UpperAlpha;
}

std::string DecimalText(SignedNumber number)
{
    // The 24 bytes hold a minus sign plus the 20 digits of the largest 64-bit magnitude.
    char digits[24];
    char* begin = digits;
    if (number.negative)
        *begin++ = '-';
    const auto end = std::to_chars(begin, digits + sizeof digits, number.magnitude).ptr;
    return std::string(digits, end);
}

struct RomanPart
{
    int value;
    std::string_view text;
};

constexpr RomanPart kRomanParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                     {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                     {5, "v"},    {4, "iv"},   {1, "i"}};

std::string RomanText(std::uint64_t number, bool capitals)
{
    std::string text;
    for (const RomanPart& part : kRomanParts) {
        // Greedy, largest part first, each taken as often as it fits: 1994 gives m, cm, xc, iv, so
        // mcmxciv.
        for (; number >= static_cast<std::uint64_t>(part.value); number -= part.value)
            text += part.text;
    }
    // The table holds small letters only, so each one is shifted by the distance between the two
    // ASCII alphabets.
    if (capitals)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c - 'a' + 'A'; });
    return text;
}

// Bijective base 26: a letter for each of 1 to 26 in every place, no zero.
std::string LetterText(std::uint64_t number, bool capitals)
{
    const char a = capitals ? 'A' : 'a';
    std::string text;
    // Each pass takes (number - 1) mod 26 as the last letter and goes on with (number - 1) / 26:
    // 28 gives b, then 1 gives a, reversed to ab; 0 gives an empty text.
    for (; number != 0; number = (number - 1) / 26)
        text += static_cast<char>(a + (number - 1) % 26);
    std::reverse(text.begin(), text.end());
    return text;
}

// The numbers a style can write, inclusive.
struct NumberRange
{
    std::int64_t lowest;
    std::int64_t highest;
};

NumberRange StyleRange(NumberStyle style)
{
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman:
        return {1, 3999};
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha:
        return {1, Limits::max()};
    }
    return {Limits::min(), Limits::max()};
}

} // namespace

SignedNumber SignedNumber::Of(std::int64_t value)
{
    return {value < 0, Magnitude(value)};
}

SignedNumber AddToNumber(std::int64_t first, bool negative, std::uint64_t magnitude)
{
    const SignedNumber a = SignedNumber::Of(first);
    if (a.negative == negative) {
        const std::uint64_t sum = a.magnitude + magnitude;
        return {negative, sum < magnitude ? std::numeric_limits<std::uint64_t>::max() : sum};
    }
    // Opposite signs: the larger magnitude gives the sign; zero is never negative.
    if (a.magnitude > magnitude)
        return {a.negative, a.magnitude - magnitude};
    // Equal magnitudes give zero, kept positive: first 3 plus (negative, 3) gives {false, 0}, and
    // first -3 plus 5 gives +2.
    return {negative && magnitude != a.magnitude, magnitude - a.magnitude};
}

std::string NumberText(SignedNumber number, NumberStyle style)
{
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman:
        return RomanText(number.magnitude, Capitals(style));
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha:
        return LetterText(number.magnitude, Capitals(style));
    }
    return DecimalText(number);
}

int RomanValue(std::string_view text, NumberStyle style)
{
    // The longest numeral, mmmdccclxxxviii, has 15 letters.
    if (text.empty() || text.size() > 15)
        return 0;
    const char a = Capitals(style) ? 'A' : 'a';
    const auto letterValue = [a](char c) {
        for (const RomanPart& part : kRomanParts) {
            if (part.text.size() == 1 && part.text[0] - 'a' + a == c)
                return part.value;
        }
        return 0;
    };
    int value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int here = letterValue(text[i]);
        if (here == 0)
            return 0;
        const int next = i + 1 < text.size() ? letterValue(text[i + 1]) : 0;
        // A letter before a larger one is subtracted: xiv adds 10, subtracts 1, then adds 5, for
        // 14.
        value += next > here ? -here : here;
    }
    // Only the form this program writes counts: "iiii" or "ic" is no numeral here.
    if (value < 1 || value > 3999 || RomanText(static_cast<std::uint64_t>(value), a == 'A') != text)
        return 0;
    return value;
}

std::uint64_t NumbersInRange(std::int64_t first, std::int64_t step, NumberStyle style)
{
    constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();
    const bool letters = style == NumberStyle::Alpha || style == NumberStyle::UpperAlpha;
    if (step == 1 && style == NumberStyle::Decimal)
        return kEndless;
    // Counting by one goes on exactly past the top, so there is no bound; letters have nothing
    // below 1, so a lower start writes none.
    if (step == 1 && letters)
        return first >= 1 ? kEndless : 0;
    const NumberRange range = StyleRange(style);
    if (first < range.lowest || first > range.highest)
        return 0;
    // The distance to the end the step heads for, in unsigned arithmetic: it may exceed 2^63.
    const std::uint64_t room =
        step > 0 ? static_cast<std::uint64_t>(range.highest) - static_cast<std::uint64_t>(first)
                 : static_cast<std::uint64_t>(first) - static_cast<std::uint64_t>(range.lowest);
    // Whole steps that fit in the room, plus the first number: roman from 3990 by 5 has room 9, so
    // one step and two numbers.
    const std::uint64_t steps = room / Magnitude(step);
    // Decimal from the top by -1 has room 2^64 - 1, and adding one would wrap.
    return steps == kEndless ? kEndless : steps + 1;
}

SignedNumber NumberInSequence(std::int64_t first, std::int64_t step, std::uint64_t index)
{
    if (step == 1)
        return AddToNumber(first, false, index);
    if (index == 0)
        return SignedNumber::Of(first);
    // The number before lies within the 64-bit range, so arithmetic modulo 2^64 gives it exactly.
    const auto before = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) +
                                                  (index - 1) * static_cast<std::uint64_t>(step));
    // The last step goes through AddToNumber, so a number past the range comes out exact: from
    // 2^63 - 2 by 2, index 1 gives 2^63.
    return AddToNumber(before, step < 0, Magnitude(step));
}

} // namespace torvane
