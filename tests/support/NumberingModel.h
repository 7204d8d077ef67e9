#pragma once

// The model of the numbering pass that tests and benchmarks compare the real one against: the
// rules of LineNumberer applied to a list of lines in the plainest way, one line after another.

#include "core/Numbering.h"
#include "core/TextLines.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace torvane::model {

// Numbers lines in place; empty lines are dropped in the Delete mode.
inline NumberingResult NumberLines(TextLines& lines, const NumberingOptions& options)
{
    const std::size_t n = lines.count();
    LineNumberer numberer(options, n);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string& line = lines.line(i);
        switch (numberer.classify(line)) {
        case LineNumberer::Action::Number:
            line.insert(0, numberer.head());
            numberer.advance();
            break;
        case LineNumberer::Action::Keep:
            break;
        case LineNumberer::Action::Remove:
            continue;
        }
        if (kept != i)
            lines.line(kept) = std::move(line);
        ++kept;
    }
    lines.truncate(kept);
    return {static_cast<std::int64_t>(kept), static_cast<std::int64_t>(numberer.numbered())};
}

} // namespace torvane::model
