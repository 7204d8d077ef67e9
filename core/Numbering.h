#pragma once

#include "core/NumberStyle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// What happens to empty lines: each is numbered like any other, kept in place unnumbered, or
// deleted from the text.
enum class EmptyLineMode { Number, Skip, Delete };
// Numbers as they are, or padded on the left to the width of the widest number the line count
// allows (see LineNumberer).
enum class NumberAlignment { Left, Right };
// What right-aligned decimal numbers are padded with: spaces in front of the sign, or zeros
// behind it (-01).
enum class NumberPadding { Spaces, Zeros };

// The settings of a numbering pass; prefix and suffix are UTF-8 and may be empty. The window
// always numbers from 1 by 1 in decimal, padded with spaces; torvane-number sets the rest too.
struct NumberingOptions
{
    std::string prefix;
    std::string suffix = ". ";
    EmptyLineMode emptyLineMode = EmptyLineMode::Number;
    NumberAlignment alignment = NumberAlignment::Right;
    std::int64_t firstNumber = 1;
    // The difference between consecutive numbers; never 0.
    std::int64_t step = 1;
    NumberStyle style = NumberStyle::Decimal;
    // Zeros go with the decimal style only.
    NumberPadding padding = NumberPadding::Spaces;
    // The least width of a right-aligned number.
    int minimumWidth = 0;
    // Each line first loses the label it starts with (an OldLabel), so that a numbered text is
    // numbered anew rather than twice; the empty-line mode applies to what remains.
    bool renumber = false;
};

// total: lines the text has after the pass; numbered: lines that received a number. 64-bit so
// that a text of more than 2^31 lines (possible through torvane-number) cannot wrap.
struct NumberingResult
{
    std::int64_t total = 0;
    std::int64_t numbered = 0;
    friend bool operator==(const NumberingResult&, const NumberingResult&) = default;
};

// Why a pass stopped short of numbering a line, and which: a line that the mode numbers lacks an
// old label to take off (renumbering), or its number is one the style cannot write.
struct NumberingStop
{
    enum class Reason { None, NoOldLabel, OutOfRange };
    Reason reason = Reason::None;
    // The line, counted from 1 among the lines of the input.
    std::uint64_t line = 0;
    // OutOfRange: the number the line would have got.
    SignedNumber number;

    explicit operator bool() const { return reason != Reason::None; }
    friend bool operator==(const NumberingStop&, const NumberingStop&) = default;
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

// The count of lines a LineNumberer takes the width of right-aligned numbers from: every line of
// the text, empty ones counted also where they are removed; but when renumbering with empty lines
// removed, only keptLines, those that remain, so that renumbering the result finds the same width.
inline std::uint64_t WidthLineCount(const NumberingOptions& options, std::uint64_t lines,
                                    std::uint64_t keptLines)
{
    return options.renumber && options.emptyLineMode == EmptyLineMode::Delete ? keptLines : lines;
}

// The characters a place of a number counts through when the number counts up by one in its text
// (decimal and letters): from lowest to highest, after which it wraps to lowest and carries into
// the place in front, which starts at opening when there was none.
struct PlaceCharacters
{
    char lowest = '0';
    char highest = '9';
    char opening = '1';
};

// The numbering rules applied one line at a time, for the pass that walks the lines
// (NumberingPass). Construct it with the count of lines at the start of the pass (empty lines
// included); then, for each line in order, ask what happens to it and, for a numbered line, take
// head() (prefix + number text, padded when right-aligned, + suffix) and call advance().
//
// Numbers run from options.firstNumber by options.step in options.style, for as long as the style
// can write them (limit()). Under right alignment they are padded to the width of the widest of
// the numbers that the line count allows, or to options.minimumWidth when that is wider; a minus
// sign counts as one character. From 1 by 1 that is the digit count of the line count; from 98 on
// three lines " 98", " 99", "100"; from -10 on three lines "-10", " -9", " -8". Spaces go in front
// of the minus sign, zeros behind it ("-08").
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

    // The head for the next numbered line; valid until advance() or destruction. Meaningless once
    // numbered() has reached limit().
    std::string_view head() const { return head_; }
    void advance()
    {
        ++numbered_;
        // Any number that does not count up by one in its own text is rebuilt.
        if (!countsInText_) {
            rebuildHead();
            return;
        }
        // Counts up in the text itself; only a carry needs more than the last character.
        char& last = head_[numberEnd_ - 1];
        if (last != place_.highest)
            ++last;
        else
            carry();
    }
    // As many calls of advance(), at the cost of one.
    void advanceBy(std::uint64_t count);
    // How many lines have been given a number so far.
    std::uint64_t numbered() const { return numbered_; }
    // True while the number in head() counts up by one in its text, its last character running
    // through place(): a copy of the head may then be counted up alike. False for a negative
    // number (it shrinks in magnitude as it counts up), a roman one, or another step.
    bool countsInText() const { return countsInText_; }
    const PlaceCharacters& place() const { return place_; }

    // How many lines may be given a number: the next number after those is one the style cannot
    // write.
    std::uint64_t limit() const { return limit_; }
    // The number of the next numbered line, also once the limit is reached (the number the style
    // cannot write).
    SignedNumber number() const;

    // The layout of head(): where the padded number starts and where it ends.
    std::size_t fieldBegin() const { return fieldBegin_; }
    std::size_t numberEnd() const { return numberEnd_; }
    // The width numbers are padded to: 0 under left alignment.
    int width() const { return width_; }
    NumberStyle style() const { return style_; }
    NumberPadding padding() const { return padding_; }
    std::int64_t step() const { return step_; }

private:
    void rebuildHead();
    void carry();

    EmptyLineMode mode_;
    NumberStyle style_;
    NumberPadding padding_;
    int width_; // 0 under left alignment
    std::string prefix_;
    std::string suffix_;
    std::int64_t first_;
    std::int64_t step_;
    std::uint64_t limit_;
    PlaceCharacters place_;
    std::uint64_t numbered_ = 0;
    bool countsInText_ = false;
    std::string head_;
    std::size_t numberEnd_ = 0;  // one past the last character of the number within head_
    std::size_t fieldBegin_ = 0; // where the padded number starts within head_
};

// "Всего строк: <total>, из них пронумеровано: <numbered>" (UTF-8).
std::string NumberingResultText(const NumberingResult& result);

// "Всего строк: <count>" (UTF-8).
std::string LineCountText(std::uint64_t count);

} // namespace torvane
