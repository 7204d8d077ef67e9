#include "core/OldLabel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace torvane {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character that may stand within a number of style, after its first one.
bool HoldsOn(char c, NumberStyle style)
{
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
        return std::string_view("ivxlcdm").find(c) != std::string_view::npos;
    case NumberStyle::UpperRoman:
        return std::string_view("IVXLCDM").find(c) != std::string_view::npos;
    case NumberStyle::Alpha:
        return c >= 'a' && c <= 'z';
    case NumberStyle::UpperAlpha:
        return c >= 'A' && c <= 'Z';
    }
    return IsDigit(c);
}

// How many of the 8 bytes at p, from the first, are decimal digits: all at once, since a number
// is read at the start of every line of a text. A digit d xor '0' is d; every other byte is 10 or
// more, which the addition carries into its top bit (its own top bit taken apart, so that no byte
// carries into the next).
unsigned LeadingDigits(const char* p)
{
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    const std::uint64_t values = word ^ kOnes * '0';
    const std::uint64_t others =
        (((values & kOnes * 0x7F) + kOnes * (0x80 - 10)) | values) & kOnes * 0x80;
    return others == 0 ? 8 : static_cast<unsigned>(std::countr_zero(others)) / 8;
}

const char* SkipSpaces(const char* p, const char* end)
{
    while (p != end && *p == ' ')
        ++p;
    return p;
}

// Whether the bytes at p are text's first n. A loop rather than memcmp: prefixes and suffixes
// are a few bytes, and the call would cost more than the comparison, once for every line.
bool Matches(const char* p, const std::string& text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != text[i])
            return false;
    }
    return true;
}

bool StartsWith(const char* p, const char* end, const std::string& text)
{
    return static_cast<std::size_t>(end - p) >= text.size() && Matches(p, text, text.size());
}

} // namespace

OldLabel::OldLabel(const NumberingOptions& options)
    : prefix_(options.prefix.substr(
          std::min(options.prefix.find_first_not_of(' '), options.prefix.size()))),
      suffix_(options.suffix), suffixCore_(options.suffix.find_last_not_of(" \t") + 1),
      style_(options.style)
{
    for (int c = 0; c < 256; ++c)
        holdsOn_[static_cast<std::size_t>(c)] = HoldsOn(static_cast<char>(c), style_);
}

std::size_t OldLabel::length(std::string_view line) const
{
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = SkipSpaces(begin, end);
    if (!prefix_.empty()) {
        if (!StartsWith(p, end, prefix_))
            return std::string_view::npos;
        p = SkipSpaces(p + prefix_.size(), end);
    }
    const char* const number = p;
    if (style_ == NumberStyle::Decimal && p != end && *p == '-')
        ++p;
    const char* const digits = p;
    if (style_ == NumberStyle::Decimal && end - p >= 8)
        p += LeadingDigits(p);
    while (p != end && holdsOn_[static_cast<unsigned char>(*p)])
        ++p;
    if (p == digits)
        return std::string_view::npos;
    if ((style_ == NumberStyle::Roman || style_ == NumberStyle::UpperRoman) &&
        RomanValue(std::string_view(number, static_cast<std::size_t>(p - number)), style_) == 0)
        return std::string_view::npos;
    if (StartsWith(p, end, suffix_))
        return static_cast<std::size_t>(p - begin) + suffix_.size();
    // At the end of the line: the suffix without some of its trailing blanks.
    const auto rest = static_cast<std::size_t>(end - p);
    if (rest >= suffixCore_ && rest < suffix_.size() && Matches(p, suffix_, rest))
        return line.size();
    return std::string_view::npos;
}

bool SuffixJoinsNumber(std::string_view suffix, NumberStyle style)
{
    return suffix.empty() || HoldsOn(suffix[0], style);
}

} // namespace torvane
