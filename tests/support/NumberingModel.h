#pragma once

// The model of the numbering pass that tests compare the real one against: the rules that
// core/Numbering.h and core/OldLabel.h state, written a second time in the plainest way, with
// none of the production code's numbering, number texts or label reading, so that a fault there
// shows as a difference. Numbers are whole numbers of any size in decimal digits, counted on by
// adding the step; an old label is one regular expression.

#include "core/Numbering.h"
#include "core/TextLines.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// How GoogleTest shows a stop in a failed comparison.
inline void PrintTo(const NumberingStop& stop, std::ostream* out)
{
    *out << "{reason " << static_cast<int>(stop.reason) << ", line " << stop.line << ", number "
         << (stop.number.negative ? "-" : "") << stop.number.magnitude << "}";
}

} // namespace torvane

namespace torvane::model {

struct Numbered
{
    NumberingResult result;
    // Where a pass fed the lines stops: the first line whose number the style cannot write.
    NumberingStop passStop;
    // What the check of a whole text finds first: that line, or an earlier one that the mode
    // numbers without an old label to take off.
    NumberingStop checkStop;
    // The count of lines the width was taken from (WidthLineCount).
    std::uint64_t widthLines = 0;
};

// A whole number of any size: its sign and its decimal digits, the most significant first,
// without leading zeros. Zero is "0" and not negative.
struct Whole
{
    bool negative = false;
    std::string digits = "0";
};

inline Whole WholeOf(std::int64_t value)
{
    std::string text = std::to_string(value);
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    return {negative, text};
}

// Below zero, zero or above zero as the magnitude a is below, equal to or above b's.
inline int CompareMagnitudes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

inline int Compare(const Whole& a, const Whole& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const int magnitudes = CompareMagnitudes(a.digits, b.digits);
    return a.negative ? -magnitudes : magnitudes;
}

// The digit at place (0 for the ones) of a magnitude, 0 beyond its first digit.
inline int DigitAt(const std::string& digits, std::size_t place)
{
    return place < digits.size() ? digits[digits.size() - 1 - place] - '0' : 0;
}

// Sums and differences of magnitudes as on paper: digit by digit from the ones, with a carry or
// a borrow.
inline std::string AddMagnitudes(const std::string& a, const std::string& b)
{
    std::string sum;
    int carry = 0;
    for (std::size_t place = 0; place < std::max(a.size(), b.size()) || carry != 0; ++place) {
        const int digit = DigitAt(a, place) + DigitAt(b, place) + carry;
        sum.insert(sum.begin(), static_cast<char>('0' + digit % 10));
        carry = digit / 10;
    }
    return sum;
}

// REQUIRES: larger is not below smaller.
inline std::string SubtractMagnitudes(const std::string& larger, const std::string& smaller)
{
    std::string difference;
    int borrow = 0;
    for (std::size_t place = 0; place < larger.size(); ++place) {
        int digit = DigitAt(larger, place) - DigitAt(smaller, place) - borrow;
        borrow = digit < 0 ? 1 : 0;
        difference.insert(difference.begin(), static_cast<char>('0' + digit + 10 * borrow));
    }
    const std::size_t first = std::min(difference.find_first_not_of('0'), difference.size() - 1);
    return difference.substr(first);
}

inline Whole Plus(const Whole& a, const Whole& b)
{
    if (a.negative == b.negative)
        return {a.negative, AddMagnitudes(a.digits, b.digits)};
    const int order = CompareMagnitudes(a.digits, b.digits);
    if (order == 0)
        return {};
    const Whole& larger = order > 0 ? a : b;
    const Whole& smaller = order > 0 ? b : a;
    return {larger.negative, SubtractMagnitudes(larger.digits, smaller.digits)};
}

// The number as a stop reports it: its magnitude at most 2^64 - 1.
inline SignedNumber Reported(const Whole& number)
{
    std::uint64_t magnitude = 0;
    const char* const end = number.digits.data() + number.digits.size();
    if (std::from_chars(number.digits.data(), end, magnitude).ec != std::errc{})
        magnitude = std::numeric_limits<std::uint64_t>::max();
    return {number.negative, magnitude};
}

inline bool InCapitals(NumberStyle style)
{
    return style == NumberStyle::UpperRoman || style == NumberStyle::UpperAlpha;
}

inline bool IsRoman(NumberStyle style)
{
    return style == NumberStyle::Roman || style == NumberStyle::UpperRoman;
}

// The small letters a to z as capitals, every other character as it is.
inline std::string Capitalised(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// 1 to 3999 place by place: thousands, hundreds, tens and ones each have their own letters.
inline std::string RomanNumeral(int value)
{
    static const char* const kThousands[] = {"", "m", "mm", "mmm"};
    static const char* const kHundreds[] = {"",  "c",  "cc",  "ccc",  "cd",
                                            "d", "dc", "dcc", "dccc", "cm"};
    static const char* const kTens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char* const kOnes[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    return std::string(kThousands[value / 1000]) + kHundreds[value / 100 % 10] +
           kTens[value / 10 % 10] + kOnes[value % 10];
}

// a to z for 1 to 26, then aa to az, ba, ..., zz, aaa, ... as a spreadsheet names its columns.
inline std::string LetterNumber(std::uint64_t value)
{
    std::string letters;
    for (; value > 0; value = (value - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('a' + (value - 1) % 26));
    return letters;
}

// The text of a number the style writes.
inline std::string Text(const Whole& number, NumberStyle style)
{
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman: {
        const std::string numeral = RomanNumeral(std::stoi(number.digits));
        return InCapitals(style) ? Capitalised(numeral) : numeral;
    }
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha: {
        const std::string letters = LetterNumber(Reported(number).magnitude);
        return InCapitals(style) ? Capitalised(letters) : letters;
    }
    }
    return (number.negative ? "-" : "") + number.digits;
}

// Whether the style writes number in a pass of this step: decimal the 64-bit range, roman
// numerals 1 to 3999, letters 1 up to the top of the 64-bit range; counting up by one, decimal
// and letters have no top.
inline bool Writes(NumberStyle style, std::int64_t step, const Whole& number)
{
    const Whole lowest = WholeOf(std::numeric_limits<std::int64_t>::min());
    const Whole highest = WholeOf(std::numeric_limits<std::int64_t>::max());
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman:
        return Compare(number, WholeOf(1)) >= 0 && Compare(number, WholeOf(3999)) <= 0;
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha:
        return Compare(number, WholeOf(1)) >= 0 && (step == 1 || Compare(number, highest) <= 0);
    }
    return step == 1 || (Compare(number, lowest) >= 0 && Compare(number, highest) <= 0);
}

// Every character of the line has a code from 0 to 32.
inline bool Blank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// text, matched as it is.
inline std::string Literally(std::string_view text)
{
    std::string pattern;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128 && std::string_view("\\^$.|?*+()[]{}-/").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The old label a line starts with (core/OldLabel.h): spaces, the prefix without its leading
// spaces, spaces, the whole run of a number's characters, and the suffix, or at the line's end
// the suffix without some or all of its trailing spaces and tabs.
inline std::regex OldLabelPattern(const NumberingOptions& options)
{
    const std::string_view prefix = options.prefix;
    const std::string_view prefixCore =
        prefix.substr(std::min(prefix.find_first_not_of(' '), prefix.size()));
    std::string number;
    switch (options.style) {
    case NumberStyle::Decimal:
        number = "-?[0-9]+(?![0-9])";
        break;
    case NumberStyle::Roman:
    case NumberStyle::UpperRoman:
        // Not empty; thousands, hundreds, tens and ones each in the one form RomanNumeral writes.
        number = "(?=[ivxlcdm])m{0,3}(?:cm|cd|d?c{0,3})(?:xc|xl|l?x{0,3})(?:ix|iv|v?i{0,3})"
                 "(?![ivxlcdm])";
        break;
    case NumberStyle::Alpha:
    case NumberStyle::UpperAlpha:
        number = "[a-z]+(?![a-z])";
        break;
    }
    // Every letter of these patterns is a numeral's letter or the end of a range.
    if (InCapitals(options.style))
        number = Capitalised(number);
    const std::string_view suffix = options.suffix;
    const std::size_t suffixCore = suffix.find_last_not_of(" \t") + 1;
    std::string suffixes = Literally(suffix);
    for (std::size_t length = suffixCore; length < suffix.size(); ++length)
        suffixes += "|" + Literally(suffix.substr(0, length)) + "$";
    return std::regex("^ *" + (prefixCore.empty() ? "" : Literally(prefixCore) + " *") + number +
                      "(?:" + suffixes + ")");
}

// Numbers lines in place; empty lines are dropped in the Delete mode. Under options.renumber each
// line first loses the old label it starts with. At the first line whose number the style cannot
// write the numbering stops: that line and the rest are dropped.
inline Numbered NumberLinesChecked(TextLines& lines, const NumberingOptions& options)
{
    using Reason = NumberingStop::Reason;
    const bool numbersEmptyLines = options.emptyLineMode == EmptyLineMode::Number;
    Numbered numbered;

    // Renumbering takes the old labels off first; the first line the mode numbers that has none
    // is where the check stops, unless the numbering stops earlier.
    NumberingStop noOldLabel;
    if (options.renumber) {
        const std::regex oldLabel = OldLabelPattern(options);
        for (std::size_t i = 0; i < lines.count(); ++i) {
            std::string& line = lines.line(i);
            std::smatch label;
            if (std::regex_search(line, label, oldLabel, std::regex_constants::match_continuous))
                line.erase(0, static_cast<std::size_t>(label.length(0)));
            else if (!noOldLabel && (numbersEmptyLines || !Blank(line)))
                noOldLabel = {Reason::NoOldLabel, i + 1, {}};
        }
    }

    // The width comes from every line, empty ones included; renumbering with empty lines
    // deleted, from the lines that remain, which a second renumbering finds again.
    numbered.widthLines = lines.count();
    if (options.renumber && options.emptyLineMode == EmptyLineMode::Delete)
        numbered.widthLines = static_cast<std::uint64_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& line) { return !Blank(line); }));
    const Whole step = WholeOf(options.step);
    std::size_t width = 0;
    if (options.alignment == NumberAlignment::Right) {
        // The widest of the numbers that as many lines would get (the first number for none).
        Whole number = WholeOf(options.firstNumber);
        const std::uint64_t count = std::max<std::uint64_t>(numbered.widthLines, 1);
        for (std::uint64_t i = 0; i < count && Writes(options.style, options.step, number); ++i) {
            width = std::max(width, Text(number, options.style).size());
            number = Plus(number, step);
        }
        width = std::max(width, static_cast<std::size_t>(std::max(options.minimumWidth, 0)));
    }
    const bool zeros =
        options.style == NumberStyle::Decimal && options.padding == NumberPadding::Zeros;

    std::vector<std::string> kept;
    Whole number = WholeOf(options.firstNumber);
    std::int64_t numberedLines = 0;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        std::string& line = lines.line(i);
        const bool blank = Blank(line);
        if (blank && options.emptyLineMode == EmptyLineMode::Delete)
            continue;
        if (!blank || numbersEmptyLines) {
            if (!Writes(options.style, options.step, number)) {
                numbered.passStop = {Reason::OutOfRange, i + 1, Reported(number)};
                break;
            }
            const std::string text = Text(number, options.style);
            const std::size_t padding = width > text.size() ? width - text.size() : 0;
            // Spaces go in front of a minus sign, zeros behind it.
            const std::size_t sign = number.negative ? 1 : 0;
            const std::string padded =
                zeros ? text.substr(0, sign) + std::string(padding, '0') + text.substr(sign)
                      : std::string(padding, ' ') + text;
            line = options.prefix + padded + options.suffix + line;
            number = Plus(number, step);
            ++numberedLines;
        }
        kept.push_back(std::move(line));
    }
    numbered.result = {static_cast<std::int64_t>(kept.size()), numberedLines};
    lines = TextLines(std::move(kept));

    // A line without a label stops the check before its own number would.
    const bool labelFirst =
        noOldLabel && (!numbered.passStop || noOldLabel.line <= numbered.passStop.line);
    numbered.checkStop = labelFirst ? noOldLabel : numbered.passStop;
    return numbered;
}

inline NumberingResult NumberLines(TextLines& lines, const NumberingOptions& options)
{
    return NumberLinesChecked(lines, options).result;
}

} // namespace torvane::model
