#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// An ordered list of lines, each held without its line terminator. Text is UTF-8 throughout the
// program; characters with codes 0 to 32 are single bytes in UTF-8, so byte-wise tests on them
// mean the same as character-wise tests.
class TextLines
{
public:
    TextLines() = default;
    explicit TextLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    std::size_t count() const { return lines_.size(); }
    // Line i, which is read and replaced in place; i must be below count().
    const std::string& line(std::size_t i) const { return lines_[i]; }
    std::string& line(std::size_t i) { return lines_[i]; }
    // Keeps the first n lines; n must not exceed count().
    void truncate(std::size_t n) { lines_.resize(n); }

    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

    friend bool operator==(const TextLines&, const TextLines&) = default;

private:
    std::vector<std::string> lines_;
};

// The rule of line breaks, the one every reader of text follows: CR LF, LF or a lone CR ends a
// line, a CR with an LF right after it being one break.
constexpr bool IsLineBreakCharacter(char32_t c)
{
    return c == '\n' || c == '\r';
}

// The break that starts with c (an LF or a CR) when next follows it (next is 0 when nothing
// does): "\r\n", "\n" or "\r".
constexpr std::string_view LineBreakStartingWith(char32_t c, char32_t next)
{
    return c == '\n' ? "\n" : next == '\n' ? "\r\n" : "\r";
}

// Where a line break starts in a text, and the break: "\r\n", "\n" or "\r"; text is empty, and
// at the size of the text, when there is none.
struct LineBreakAt
{
    std::size_t at;
    std::string_view text;
};

// The first line break at or after from (from <= text.size()). A CR at the very end is a lone CR
// here: a reader of a stream that may go on waits for the next byte before trusting it. The text
// is read only up to the break.
LineBreakAt FindLineBreak(std::string_view text, std::size_t from = 0);

// The first line break of text, or empty when it has none.
inline std::string_view FirstLineBreak(std::string_view text)
{
    return FindLineBreak(text).text;
}

// What comes before text's first line break: all of it when it has none.
inline std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, FindLineBreak(text).at);
}

// Calls onLine(std::string_view) for every line of text, without its break. A break at the very
// end opens no further line, so "" has no lines and "a\r\n\r\n" two.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine&& onLine)
{
    for (std::size_t p = 0; p < text.size();) {
        const LineBreakAt lineBreak = FindLineBreak(text, p);
        onLine(text.substr(p, lineBreak.at - p));
        p = lineBreak.at + lineBreak.text.size();
    }
}

// The number of lines ForEachLine would report, without visiting them.
std::size_t CountLines(std::string_view text);

// Splits text into lines by the rules of ForEachLine.
TextLines SplitLines(std::string_view text);

// Every line followed by eol: the form in which a list of lines is written out.
std::string JoinLines(const TextLines& lines, std::string_view eol);

} // namespace torvane
