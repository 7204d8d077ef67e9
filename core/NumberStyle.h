#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// How a number is written: in decimal digits (behind a minus sign when negative), in roman
// numerals (i, ii, ..., mmmcmxcix), or in letters (a, b, ..., z, aa, ab, ...), the last two in
// small letters or capitals.
enum class NumberStyle { Decimal, Roman, UpperRoman, Alpha, UpperAlpha };

// A number by its sign and magnitude, so that one step past either end of the 64-bit range can be
// held exactly (the number a line would get, when it cannot get one).
struct SignedNumber
{
    bool negative = false;
    std::uint64_t magnitude = 0;

    static SignedNumber Of(std::int64_t value);
    friend bool operator==(const SignedNumber&, const SignedNumber&) = default;
};

// first plus the sign and magnitude (negative, magnitude); a magnitude of 2^64 or more (the lowest
// 64-bit number plus itself) saturates at 2^64 - 1.
SignedNumber AddToNumber(std::int64_t first, bool negative, std::uint64_t magnitude);

// The text of number in style, without padding. REQUIRES: the number is within the style's range,
// or, for decimal and letters, above it (counting on by one goes there).
std::string NumberText(SignedNumber number, NumberStyle style);

// The value of a canonical roman numeral in the small letters or the capitals of style (the text
// NumberText writes for it), or 0 when text is none.
int RomanValue(std::string_view text, NumberStyle style);

// How many numbers first, first + step, first + 2 step, ... in a row the style writes before the
// first one it cannot: decimal writes the 64-bit range, roman numerals 1 to 3999, letters 1 up to
// the top of the 64-bit range. Counting up by one in decimal or in letters never stops: past the
// 64-bit range the numbers are still exact (as they always were in decimal), so the answer is then
// the largest count there is, or 0 for letters from a number below 1. REQUIRES: step is not 0.
std::uint64_t NumbersInRange(std::int64_t first, std::int64_t step, NumberStyle style);

// The number at index (from 0) of the sequence first, first + step, first + 2 step, ..., as
// AddToNumber gives it. REQUIRES: step is 1, or the number before it (at index - 1) is within the
// 64-bit range, as every number up to NumbersInRange's count is.
SignedNumber NumberInSequence(std::int64_t first, std::int64_t step, std::uint64_t index);

} // namespace torvane
