/*
 * Finds, counts, splits and joins lines. FindLineBreak locates the first CR or LF and classifies
 * it with LineBreakStartingWith. CountLines and SplitLines walk lines through ForEachLine.
 */
#include "core/TextLines.h"

#include <algorithm>
#include <cstring>

namespace torvane {

LineBreakAt FindLineBreak(std::string_view text, std::size_t from)
{
    // In pieces: a search for LF alone would read a text of lone CRs to its end.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = from; at < text.size(); at += kPiece) {
        const std::string_view piece = text.substr(at, kPiece);
        const void* const lf = std::memchr(piece.data(), '\n', piece.size());
        const std::size_t beforeLf =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data())
                          : piece.size();
        // CR is searched only before the LF, so the earlier break wins. For the piece "a\rb\n" the
        // LF is at 3, and the CR is found at 1.
        const void* const cr = std::memchr(piece.data(), '\r', beforeLf);
        if (cr == nullptr && lf == nullptr)
            continue;
        const std::size_t found =
            at + (cr != nullptr
                      ? static_cast<std::size_t>(static_cast<const char*>(cr) - piece.data())
                      : beforeLf);
        // The following byte lets CR LF be told from a lone CR. At the text's end it is '\0'.
        const char next = found + 1 < text.size() ? text[found + 1] : '\0';
        return {found, LineBreakStartingWith(static_cast<unsigned char>(text[found]),
                                             static_cast<unsigned char>(next))};
    }
    // No break: the position is the text's end.
    return {text.size(), {}};
}

std::size_t CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    // Texts without CR are the common case and allow a vectorised count of LF.
    if (text.find('\r') == std::string_view::npos) {
        const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        // A last line without LF still counts: "a\nb" gives 1 + 1 = 2, and "a\n" gives 1.
        return breaks + (text.back() == '\n' ? 0 : 1);
    }
    std::size_t n = 0;
    ForEachLine(text, [&n](std::string_view) { ++n; });
    return n;
}

TextLines SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    lines.reserve(CountLines(text));
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return TextLines(std::move(lines));
}

std::string JoinLines(const TextLines& lines, std::string_view eol)
{
    std::size_t size = 0;
    // Every line, the last too, gets eol, so non-empty output ends in eol.
    for (const std::string& line : lines)
        size += line.size() + eol.size();
    std::string out;
    out.resize(size);
    char* p = out.data();
    for (const std::string& line : lines) {
        std::memcpy(p, line.data(), line.size());
        p += line.size();
        std::memcpy(p, eol.data(), eol.size());
        p += eol.size();
    }
    return out;
}

} // namespace torvane
