#include "core/TextLines.h"

#include <algorithm>
#include <cstring>

namespace torvane {

std::size_t CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    // Texts without CR are the common case and allow a vectorised count of LF.
    if (text.find('\r') == std::string_view::npos) {
        const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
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
