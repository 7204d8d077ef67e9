#pragma once

#include "core/Numbering.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// The label a line of a numbered text starts with, in the shape a pass with the same options
// writes it: spaces, the prefix, spaces (the padding), a number in the style (decimal: an optional
// minus sign and any digits, zeros in front included; roman: a numeral of 1 to 3999 as this program
// writes it; letters: any letters), and the suffix. The number's value does not matter. A suffix
// that ends in blanks (spaces or tabs) also matches without some or all of them where the line
// ends, since an editor often drops the blanks at the end of a line such as "3. ".
class OldLabel
{
public:
    explicit OldLabel(const NumberingOptions& options);

    // The length of the label line starts with; npos when it starts with none.
    std::size_t length(std::string_view line) const;

private:
    std::string prefix_; // without its leading spaces, which the spaces in front take in
    std::string suffix_;
    std::size_t suffixCore_; // the length of the suffix without its trailing blanks
    NumberStyle style_;
    // The characters a number holds after its first (a minus sign may come before them), looked
    // up once per character: a label is read at the start of every line of a text.
    std::array<bool, 256> holdsOn_{};
};

// True when the end of a number of style could not be told from the suffix that follows it: the
// suffix is empty, or it starts with a character a number of that style may hold on (a digit; a
// letter of the style's case; for roman numerals one of the letters i, v, x, l, c, d, m).
bool SuffixJoinsNumber(std::string_view suffix, NumberStyle style);

} // namespace torvane
