#pragma once

#include "core/TextLines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// What happens to empty lines: each is numbered like any other, kept in place unnumbered, or
// deleted from the text.
enum class EmptyLineMode { Number, Skip, Delete };
// Numbers as they are, or padded on the left with spaces to the digit count of the line count.
enum class NumberAlignment { Left, Right };

// The four settings of a numbering pass; prefix and suffix are UTF-8 and may be empty.
struct NumberingOptions
{
    std::string prefix;
    std::string suffix = ". ";
    EmptyLineMode emptyLineMode = EmptyLineMode::Number;
    NumberAlignment alignment = NumberAlignment::Right;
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

// The count of decimal digits of lineCount: the width right-aligned numbers are padded to.
int NumberWidth(std::uint64_t lineCount);

// The numbering rules applied one line at a time, so that a list in memory and a stream share
// them. Construct it with the count of lines at the start of the pass (empty lines included);
// then, for each line in order, ask what happens to it and, for a numbered line, take head()
// (prefix + number text, padded when right-aligned, + suffix) and call advance().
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
        ++next_;
        // Counts up in the text itself; only a carry needs more than the last digit.
        char& last = head_[digitsEnd_ - 1];
        if (last != '9')
            ++last;
        else
            carry();
    }
    // How many lines have been given a number so far.
    std::uint64_t numbered() const { return next_ - 1; }

private:
    void rebuildHead();
    void carry();

    EmptyLineMode mode_;
    int width_; // 0 under left alignment
    std::string prefix_;
    std::string suffix_;
    std::uint64_t next_ = 1;
    std::string head_;
    std::size_t digitsEnd_ = 0; // one past the last digit within head_
    std::size_t fieldBegin_ = 0; // where the padded number starts within head_
};

// Numbers lines in place in one pass. In the Delete mode empty lines are dropped by a stable
// compaction inside the same pass, so the work stays linear in the size of the text.
NumberingResult NumberLines(TextLines& lines, const NumberingOptions& options);

// "Всего строк: <total>, из них пронумеровано: <numbered>" (UTF-8).
std::string NumberingResultText(const NumberingResult& result);

// "Всего строк: <count>" (UTF-8).
std::string LineCountText(std::uint64_t count);

} // namespace torvane
