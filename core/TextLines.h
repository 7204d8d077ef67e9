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

// Calls onLine(std::string_view) for every line of text. CR LF, a lone LF and a lone CR each end
// a line; a break at the very end opens no further line, so "" has no lines and "a\r\n\r\n" two.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine&& onLine)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* q = p;
        while (q != end && *q != '\n' && *q != '\r')
            ++q;
        onLine(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (q == end)
            break;
        p = (*q == '\r' && q + 1 != end && q[1] == '\n') ? q + 2 : q + 1;
    }
}

// The number of lines ForEachLine would report, without visiting them.
std::size_t CountLines(std::string_view text);

// Splits text into lines by the rules of ForEachLine.
TextLines SplitLines(std::string_view text);

// Every line followed by eol: the form in which a list of lines is written out.
std::string JoinLines(const TextLines& lines, std::string_view eol);

} // namespace torvane
