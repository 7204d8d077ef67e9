#include "core/OldLabel.h"

namespace torvane {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character that may stand within a number of style, after its first one.
bool HoldsOn(char c, NumberStyle style)
{
    switch (style) {
    case NumberStyle::Decimal:
        break;
    case NumberStyle::Roman:
        return std::string_view("ivxlcdm").find(c) != std::string_view::npos;
    case NumberStyle::UpperRoman:
        return std::string_view("IVXLCDM").find(c) != std::string_view::npos;
    case NumberStyle::Alpha:
        return c >= 'a' && c <= 'z';
    case NumberStyle::UpperAlpha:
        return c >= 'A' && c <= 'Z';
    }
    return IsDigit(c);
}

std::size_t SkipSpaces(std::string_view text, std::size_t at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

} // namespace

OldLabel::OldLabel(const NumberingOptions& options)
    : prefix_(options.prefix.substr(SkipSpaces(options.prefix, 0))), suffix_(options.suffix),
      suffixCore_(options.suffix.find_last_not_of(" \t") + 1), style_(options.style)
{}

std::size_t OldLabel::numberLength(std::string_view text) const
{
    std::size_t at = 0;
    if (style_ == NumberStyle::Decimal && !text.empty() && text[0] == '-')
        at = 1;
    const std::size_t begin = at;
    while (at < text.size() && HoldsOn(text[at], style_))
        ++at;
    if (at == begin)
        return 0;
    if ((style_ == NumberStyle::Roman || style_ == NumberStyle::UpperRoman) &&
        RomanValue(text.substr(0, at), style_) == 0)
        return 0;
    return at;
}

std::size_t OldLabel::length(std::string_view line) const
{
    std::size_t at = SkipSpaces(line, 0);
    if (line.substr(at, prefix_.size()) != prefix_)
        return std::string_view::npos;
    at = SkipSpaces(line, at + prefix_.size());
    const std::size_t number = numberLength(line.substr(at));
    if (number == 0)
        return std::string_view::npos;
    at += number;
    const std::string_view rest = line.substr(at);
    if (rest.substr(0, suffix_.size()) == suffix_)
        return at + suffix_.size();
    // At the end of the line: the suffix without some of its trailing blanks.
    if (rest.size() >= suffixCore_ && rest.size() < suffix_.size() &&
        std::string_view(suffix_).substr(0, rest.size()) == rest)
        return line.size();
    return std::string_view::npos;
}

bool SuffixJoinsNumber(std::string_view suffix, NumberStyle style)
{
    return suffix.empty() || HoldsOn(suffix[0], style);
}

} // namespace torvane
