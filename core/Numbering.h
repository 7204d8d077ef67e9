#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// What happens to empty lines: each is numbered like any other, kept in place unnumbered, or
// deleted from the text.
enum class EmptyLineMode { Number, Skip, Delete };
// Numbers as they are, or padded on the left with spaces to the width of the widest number the
// line count allows (see LineNumberer).
enum class NumberAlignment { Left, Right };

// The settings of a numbering pass; prefix and suffix are UTF-8 and may be empty. The window
// always numbers from 1; torvane-number may start anywhere in the 64-bit range.
struct NumberingOptions
{
    std::string prefix;
    std::string suffix = ". ";
    EmptyLineMode emptyLineMode = EmptyLineMode::Number;
    NumberAlignment alignment = NumberAlignment::Right;
    std::int64_t firstNumber = 1;
};

// total: lines the text has after the pass; numbered: lines that received a number. 64-bit so
// that a text of more than 2^31 lines (possible through torvane-number) cannot wrap.
struct NumberingResult
{
    std::int64_t total = 0;
    std::int64_t numbered = 0;
    friend bool operator==(const NumberingResult&, const NumberingResult&) = default;
};

// True when every character of line has a code from 0 to 32 (the empty line counts too).
inline bool IsEmptyLine(std::string_view line)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > 32)
            return false;
    }
    return true;
}

// The decimal digits of number, no sign, no grouping.
std::string NumberLabel(std::uint64_t number);

// The text of the number first + offset: its decimal digits, behind a minus sign when it is
// negative. Exact over the whole range, also past the 64-bit limits. REQUIRES: offset < 2^63.
std::string NumberLabel(std::int64_t first, std::uint64_t offset);

// The count of decimal digits of lineCount: the width right-aligned numbers are padded to.
int NumberWidth(std::uint64_t lineCount);

// The numbering rules applied one line at a time, for the pass that walks the lines
// (NumberingPass). Construct it with the count of lines at the start of the pass (empty lines
// included); then, for each line in order, ask what happens to it and, for a numbered line, take
// head() (prefix + number text, padded when right-aligned, + suffix) and call advance().
//
// Numbers run from options.firstNumber up. Under right alignment they are padded to the width of
// the widest number that the line count allows, the one of the first line or the one of the last
// (firstNumber + lineCount - 1), a minus sign counting as one character: from 1 that is the digit
// count of the line count; from 98 on three lines " 98", " 99", "100"; from -10 on three lines
// "-10", " -9", " -8". Spaces go in front of the minus sign.
class LineNumberer
{
public:
    enum class Action { Number, Keep, Remove };

    LineNumberer(const NumberingOptions& options, std::uint64_t lineCount);

    Action classify(std::string_view line) const
    {
        if (mode_ == EmptyLineMode::Number || !IsEmptyLine(line))
            return Action::Number;
        return mode_ == EmptyLineMode::Skip ? Action::Keep : Action::Remove;
    }

    // The head for the next numbered line; valid until advance() or destruction.
    std::string_view head() const { return head_; }
    void advance()
    {
        ++numbered_;
        // A negative number shrinks in magnitude as it counts up; that rare case is rebuilt.
        if (negative_) {
            rebuildHead();
            return;
        }
        // Counts up in the text itself; only a carry needs more than the last digit.
        char& last = head_[digitsEnd_ - 1];
        if (last != '9')
            ++last;
        else
            carry();
    }
    // How many lines have been given a number so far.
    std::uint64_t numbered() const { return numbered_; }
    // True while the number in head() is negative: advance() then rebuilds the head instead of
    // counting its last digit up, so a copy of the head must not be counted up either.
    bool negative() const { return negative_; }

private:
    void rebuildHead();
    void carry();

    EmptyLineMode mode_;
    int width_; // 0 under left alignment
    std::string prefix_;
    std::string suffix_;
    std::int64_t first_;
    std::uint64_t numbered_ = 0;
    bool negative_ = false;
    std::string head_;
    std::size_t digitsEnd_ = 0;  // one past the last digit within head_
    std::size_t fieldBegin_ = 0; // where the padded number starts within head_
};

// "Всего строк: <total>, из них пронумеровано: <numbered>" (UTF-8).
std::string NumberingResultText(const NumberingResult& result);

// "Всего строк: <count>" (UTF-8).
std::string LineCountText(std::uint64_t count);

} // namespace torvane
