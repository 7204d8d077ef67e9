#pragma once

#include "core/Numbering.h"
#include "core/StreamNumbering.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvane {

// What a numbering pass over a whole text needs to know before it writes anything.
struct TextCheck
{
    // What would stop the pass (see NumberingStop): the first line that the empty-line mode
    // numbers but that starts with no old label (when renumbering; see OldLabel), or the first
    // line whose number the style cannot write (past LineNumberer's limit), as the pass would meet
    // them, an old label taken off before the mode is applied.
    NumberingStop stop;
    // When renumbering, the lines the pass keeps: those that remain once old labels are taken off
    // and empty lines removed. Counted up to the stop.
    std::uint64_t keptLines = 0;
    // When renumbering, the length of the old label of every line up to the stop, in the form
    // NumberingPass::useOldLabels takes, so that the pass need not read them again.
    std::vector<std::uint8_t> oldLabels;
};

// Checks text for a pass with options; lines end as ForEachLine ends them. lineCount: the lines
// of text, or any number at least as large. The lines are read only when renumbering or when
// lineCount exceeds the limit, and then up to the first stop.
TextCheck CheckNumbering(std::string_view text, const NumberingOptions& options,
                         std::uint64_t lineCount, StreamVectorPath path = BestStreamVectorPath());

} // namespace torvane
