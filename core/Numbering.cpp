#include "core/Numbering.h"

#include <charconv>

namespace torvane {

std::string NumberLabel(std::uint64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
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
    : mode_(options.emptyLineMode),
      width_(options.alignment == NumberAlignment::Right ? NumberWidth(lineCount) : 0),
      prefix_(options.prefix), suffix_(options.suffix)
{
    rebuildHead();
}

void LineNumberer::rebuildHead()
{
    const std::string digits = NumberLabel(next_);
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
    // next_ has been counted up already; the digits still show the number before it. Only a
    // carry into a new digit needs the head rebuilt.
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

NumberingResult NumberLines(TextLines& lines, const NumberingOptions& options)
{
    const std::size_t n = lines.count();
    LineNumberer numberer(options, n);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string& line = lines.line(i);
        switch (numberer.classify(line)) {
        case LineNumberer::Action::Number:
            line.insert(0, numberer.head());
            numberer.advance();
            break;
        case LineNumberer::Action::Keep:
            break;
        case LineNumberer::Action::Remove:
            continue;
        }
        if (kept != i)
            lines.line(kept) = std::move(line);
        ++kept;
    }
    lines.truncate(kept);
    return {static_cast<std::int64_t>(kept), static_cast<std::int64_t>(numberer.numbered())};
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
