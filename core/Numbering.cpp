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
    return NumberText(AddToNumber(first, false, offset), NumberStyle::Decimal);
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

namespace {

PlaceCharacters PlaceOf(NumberStyle style)
{
    switch (style) {
    case NumberStyle::Alpha:
        return {'a', 'z', 'a'};
    case NumberStyle::UpperAlpha:
        return {'A', 'Z', 'A'};
    default:
        return {};
    }
}

// The width of the widest of the first count numbers (count > 0).
std::size_t WidestNumber(std::int64_t first, std::int64_t step, NumberStyle style,
                         std::uint64_t count)
{
    const auto width = [&](std::uint64_t index) {
        return NumberText(NumberInSequence(first, step, index), style).size();
    };
    if (style == NumberStyle::Roman || style == NumberStyle::UpperRoman) {
        // The lengths of numerals go up and down; there are at most 3999 of them.
        std::size_t widest = 0;
        for (std::uint64_t i = 0; i < count; ++i)
            widest = std::max(widest, width(i));
        return widest;
    }
    // Texts grow in length away from zero on either side, so the widest is at an end.
    return std::max(width(0), width(count - 1));
}

} // namespace

LineNumberer::LineNumberer(const NumberingOptions& options, std::uint64_t lineCount)
    : mode_(options.emptyLineMode), style_(options.style),
      padding_(options.style == NumberStyle::Decimal ? options.padding : NumberPadding::Spaces),
      width_(0), prefix_(options.prefix), suffix_(options.suffix), first_(options.firstNumber),
      step_(options.step), limit_(NumbersInRange(first_, step_, style_)), place_(PlaceOf(style_))
{
    if (options.alignment == NumberAlignment::Right && limit_ != 0) {
        // Only numbers the style can write are ever written; an empty text has the first one.
        const std::uint64_t count = std::min(std::max<std::uint64_t>(lineCount, 1), limit_);
        width_ = std::max(options.minimumWidth,
                          static_cast<int>(WidestNumber(first_, step_, style_, count)));
    }
    rebuildHead();
}

void LineNumberer::advanceBy(std::uint64_t count)
{
    numbered_ += count;
    rebuildHead();
}

SignedNumber LineNumberer::number() const
{
    return NumberInSequence(first_, step_, numbered_);
}

void LineNumberer::rebuildHead()
{
    head_.clear();
    fieldBegin_ = prefix_.size();
    numberEnd_ = fieldBegin_;
    countsInText_ = false;
    if (numbered_ >= limit_)
        return;
    const SignedNumber current = number();
    const std::string text = NumberText(current, style_);
    const std::size_t pad =
        text.size() < static_cast<std::size_t>(width_) ? width_ - text.size() : 0;
    head_.reserve(prefix_.size() + pad + text.size() + suffix_.size());
    head_.append(prefix_);
    if (padding_ == NumberPadding::Zeros) {
        // The sign stays in front of the zeros.
        const std::size_t sign = current.negative ? 1 : 0;
        head_.append(text, 0, sign).append(pad, '0').append(text, sign);
    } else {
        head_.append(pad, ' ').append(text);
    }
    head_.append(suffix_);
    numberEnd_ = fieldBegin_ + pad + text.size();
    countsInText_ = step_ == 1 && !current.negative && style_ != NumberStyle::Roman &&
                    style_ != NumberStyle::UpperRoman;
}

void LineNumberer::carry()
{
    // numbered_ has been counted up already; the text still shows the number before it, which is
    // not negative. Only a carry into a new place needs the head rebuilt.
    for (std::size_t i = numberEnd_; i-- > fieldBegin_;) {
        char& d = head_[i];
        if (d < place_.lowest || d > place_.highest)
            break;
        if (d != place_.highest) {
            ++d;
            return;
        }
        d = place_.lowest;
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
