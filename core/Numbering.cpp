#include "core/Numbering.h"

#include <algorithm>
#include <charconv>

namespace torvane {

std::string NumberLabel(std::uint64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

std::string NumberLabel(std::int64_t first, std::uint64_t offset)
{
    // Sign and magnitude: the magnitude of every number first + offset fits in 64 unsigned bits.
    if (first >= 0)
        return NumberLabel(static_cast<std::uint64_t>(first) + offset);
    const std::uint64_t below = std::uint64_t{0} - static_cast<std::uint64_t>(first);
    if (offset >= below)
        return NumberLabel(offset - below);
    return '-' + NumberLabel(below - offset);
}

int NumberWidth(std::uint64_t lineCount)
{
    int width = 1;
    while (lineCount >= 10) {
        lineCount /= 10;
        ++width;
    }
    return width;
}

LineNumberer::LineNumberer(const NumberingOptions& options, std::uint64_t lineCount)
    : mode_(options.emptyLineMode), width_(0), prefix_(options.prefix), suffix_(options.suffix),
      first_(options.firstNumber)
{
    if (options.alignment == NumberAlignment::Right) {
        // Labels grow in length away from zero on either side, so the widest is at an end.
        const std::size_t firstWidth = NumberLabel(first_, 0).size();
        const std::size_t lastWidth =
            lineCount == 0 ? firstWidth : NumberLabel(first_, lineCount - 1).size();
        width_ = static_cast<int>(std::max(firstWidth, lastWidth));
    }
    rebuildHead();
}

void LineNumberer::rebuildHead()
{
    const std::string digits = NumberLabel(first_, numbered_);
    negative_ = digits.front() == '-';
    const std::size_t pad =
        digits.size() < static_cast<std::size_t>(width_) ? width_ - digits.size() : 0;
    head_.clear();
    head_.reserve(prefix_.size() + pad + digits.size() + suffix_.size());
    head_.append(prefix_).append(pad, ' ').append(digits).append(suffix_);
    fieldBegin_ = prefix_.size();
    digitsEnd_ = prefix_.size() + pad + digits.size();
}

void LineNumberer::carry()
{
    // numbered_ has been counted up already; the digits still show the number before it, which is
    // not negative. Only a carry into a new digit needs the head rebuilt.
    for (std::size_t i = digitsEnd_; i-- > fieldBegin_;) {
        char& d = head_[i];
        if (d == ' ')
            break;
        if (d != '9') {
            ++d;
            return;
        }
        d = '0';
    }
    rebuildHead();
}

std::string NumberingResultText(const NumberingResult& result)
{
    return "Всего строк: " + std::to_string(result.total) +
           ", из них пронумеровано: " + std::to_string(result.numbered);
}

std::string LineCountText(std::uint64_t count)
{
    return "Всего строк: " + std::to_string(count);
}

} // namespace torvane
