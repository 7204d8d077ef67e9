#pragma once

// Internal to core: the head of a numbered line where numbers go by another step than one (or
// where the pass checks a limit or takes old labels off), counted in a register by the pass's own
// loop.

#include "core/ChunkWriter.h"
#include "core/HeldHead.h"
#include "core/Numbering.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace torvane {

static_assert(std::endian::native == std::endian::little,
              "SteppedHead places the bytes of a word by their order in memory");

inline std::uint64_t ByteSwap(std::uint64_t x)
{
    x = x >> 32 | x << 32;
    x = (x & 0xFFFF0000FFFF0000) >> 16 | (x & 0x0000FFFF0000FFFF) << 16;
    return (x & 0xFF00FF00FF00FF00) >> 8 | (x & 0x00FF00FF00FF00FF) << 8;
}

// A head whose number, a decimal of up to eight digits, is counted on by any step in one 64-bit
// word: the last digit in the lowest byte, every digit d held as d + 0xF6. Adding a word of the
// step's digits then carries from byte to byte by itself (a byte that passes 9 wraps to below 10
// and carries one into the next), and one more step puts the 0xF6 back on the bytes that wrapped.
// A step down adds the digits of 10^8 minus the step, the carry out of the eighth digit lost.
struct SteppedHead
{
    static constexpr std::uint64_t kOnes = 0x0101010101010101;
    static constexpr std::uint64_t kBias = kOnes * 0xF6;
    // The highest number and step the word holds, plus one.
    static constexpr std::uint64_t kWordLimit = 100'000'000;

    // The head as set up (prefix, padding and suffix around the digits of its first number); its
    // first 16 bytes also in a register when it has no more.
    const char* text = nullptr;
    std::size_t size = 0;
    HeadBytes bytes = {};
    std::uint64_t digits = 0;
    std::uint64_t step = 0;
    // The digits go into the head as one word of 8 bytes, stored at wordAt after the rest of the
    // head: its bytes outside shown are the head's own (around), the last digit is moved to its
    // place by shift bits.
    std::size_t wordAt = 0;
    unsigned shift = 0;
    std::uint64_t shown = 0;
    std::uint64_t around = 0;
    // Zeros in front of the number are shown as spaces (right alignment with spaces).
    bool spaces = false;

    // Writes the head; returns the end of it. REQUIRES: room for max(size, 16) bytes at to.
    char* write(char* to) const
    {
        if (size <= 16)
            std::memcpy(to, &bytes, 16);
        else
            CopyExact(to, text, size);
        std::uint64_t ascii = digits - kOnes * 0xC6;
        if (spaces) {
            // The zero digits above the first other one (never the last digit) become spaces.
            const auto zeros = static_cast<unsigned>(std::countl_zero((digits - kBias) | 1)) & ~7u;
            ascii -= ~(~std::uint64_t{0} >> zeros) & kOnes * ('0' - ' ');
        }
        const std::uint64_t word = ((ByteSwap(ascii) >> shift) & shown) | around;
        std::memcpy(to + wordAt, &word, 8);
        return to + size;
    }

    void countOn()
    {
        digits += step;
        digits += (~digits >> 7 & kOnes) * 0xF6;
    }
};

namespace stepped {

inline std::uint64_t DigitWord(std::uint64_t number, std::uint64_t bias)
{
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i, number /= 10)
        word |= (number % 10 + bias) << (8 * i);
    return word;
}

inline std::uint64_t PowerOfTen(std::size_t exponent)
{
    std::uint64_t power = 1;
    for (; exponent != 0; --exponent)
        power *= 10;
    return power;
}

// The bytes from..to (exclusive) of a word.
inline std::uint64_t ByteMask(std::size_t from, std::size_t to)
{
    const auto below = [](std::size_t n) {
        return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    };
    return below(to) & ~below(from);
}

} // namespace stepped

// Sets head up to write the numbers numberer gives from its next one on, for as long as they keep
// its layout; text receives the bytes head.text points to. Returns how many numbers that is (at
// most those left below the limit); 0 when the head cannot be stepped: a style other than decimal,
// a negative number, a number or step of more than eight digits, or the limit reached.
inline std::uint64_t StepHead(SteppedHead& head, std::string& text, const LineNumberer& numberer)
{
    using stepped::ByteMask;
    using stepped::PowerOfTen;
    if (numberer.style() != NumberStyle::Decimal || numberer.numbered() >= numberer.limit())
        return 0;
    const SignedNumber number = numberer.number();
    const SignedNumber step = SignedNumber::Of(numberer.step());
    if (number.negative || number.magnitude >= SteppedHead::kWordLimit ||
        step.magnitude >= SteppedHead::kWordLimit)
        return 0;
    const std::size_t fieldBegin = numberer.fieldBegin();
    const std::size_t numberEnd = numberer.numberEnd();
    const std::size_t fieldWidth = numberEnd - fieldBegin;
    // The numbers that keep the layout: those of the same count of digits under left alignment,
    // those that fit the field (and the word) under right alignment.
    std::uint64_t lowest = 0;
    std::uint64_t highest = SteppedHead::kWordLimit - 1;
    if (numberer.width() == 0) {
        lowest = fieldWidth == 1 ? 0 : PowerOfTen(fieldWidth - 1);
        highest = PowerOfTen(fieldWidth) - 1;
    } else if (fieldWidth < 8) {
        highest = PowerOfTen(fieldWidth) - 1;
    }
    std::uint64_t count = step.negative ? (number.magnitude - lowest) / step.magnitude + 1
                                        : (highest - number.magnitude) / step.magnitude + 1;
    count = std::min(count, numberer.limit() - numberer.numbered());

    text.assign(numberer.head());
    text.append(24, '\0');
    head.text = text.data();
    head.size = numberer.head().size();
    std::memcpy(&head.bytes, text.data(), 16);
    head.digits = stepped::DigitWord(number.magnitude, 0xF6);
    head.step = stepped::DigitWord(
        step.negative ? SteppedHead::kWordLimit - step.magnitude : step.magnitude, 0);
    const std::size_t shownDigits = std::min<std::size_t>(fieldWidth, 8);
    if (numberEnd >= 8) {
        head.wordAt = numberEnd - 8;
        head.shift = 0;
        head.shown = ByteMask(8 - shownDigits, 8);
    } else {
        head.wordAt = 0;
        head.shift = static_cast<unsigned>(8 * (8 - numberEnd));
        head.shown = ByteMask(numberEnd - shownDigits, numberEnd);
    }
    std::uint64_t own = 0;
    std::memcpy(&own, text.data() + head.wordAt, 8);
    head.around = own & ~head.shown;
    head.spaces = numberer.width() != 0 && numberer.padding() == NumberPadding::Spaces;
    return count;
}

} // namespace torvane
