#pragma once

// The model of the numbering pass that tests and benchmarks compare the real one against: the
// rules of LineNumberer applied to a list of lines in the plainest way, one line after another.

#include "core/Numbering.h"
#include "core/OldLabel.h"
#include "core/TextLines.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>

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

// Numbers lines in place; empty lines are dropped in the Delete mode. Under options.renumber each
// line first loses the old label it starts with. At the first line whose number the style cannot
// write the numbering stops: that line and the rest are dropped.
inline Numbered NumberLinesChecked(TextLines& lines, const NumberingOptions& options)
{
    const std::size_t n = lines.count();
    const OldLabel oldLabel(options);
    // The lines that remain, for the width under renumbering (WidthLineCount).
    std::uint64_t remaining = 0;
    for (const std::string& line : lines) {
        const std::size_t label = options.renumber ? oldLabel.length(line) : std::string::npos;
        if (!IsEmptyLine(label == std::string::npos ? line : line.substr(label)))
            ++remaining;
    }
    Numbered numbered;
    numbered.widthLines = WidthLineCount(options, n, remaining);
    LineNumberer numberer(options, numbered.widthLines);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string& line = lines.line(i);
        if (options.renumber) {
            const std::size_t label = oldLabel.length(line);
            if (label != std::string::npos)
                line.erase(0, label);
            else if ((options.emptyLineMode == EmptyLineMode::Number || !IsEmptyLine(line)) &&
                     !numbered.checkStop)
                numbered.checkStop = {NumberingStop::Reason::NoOldLabel, i + 1, {}};
        }
        const LineNumberer::Action action = numberer.classify(line);
        if (action == LineNumberer::Action::Number && numberer.numbered() == numberer.limit()) {
            numbered.passStop = {NumberingStop::Reason::OutOfRange, i + 1, numberer.number()};
            if (!numbered.checkStop)
                numbered.checkStop = numbered.passStop;
            break;
        }
        switch (action) {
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
    numbered.result = {static_cast<std::int64_t>(kept),
                       static_cast<std::int64_t>(numberer.numbered())};
    return numbered;
}

inline NumberingResult NumberLines(TextLines& lines, const NumberingOptions& options)
{
    return NumberLinesChecked(lines, options).result;
}

} // namespace torvane::model
