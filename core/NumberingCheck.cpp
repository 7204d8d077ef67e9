/*
 * Reads a text once before a numbering pass, to find the line at which the pass would have to
 * stop. CheckNumbering picks a line scanner by vector path and runs CheckLines, which splits the
 * lines with LineEnds. When renumbering, CheckLines takes off each line's old label and records
 * its length. It also counts numbered lines against the LineNumberer's limit and counts the lines
 * the empty-line mode keeps.
 */
#include "core/NumberingCheck.h"

#include "core/OldLabel.h"
#include "core/StreamScan.h"

namespace torvane {
namespace {

// What a check reads the lines with.
struct CheckTerms
{
    const NumberingOptions& options;
    const LineNumberer& numberer;
    // Whether numbered lines are counted up to the limit.
    bool counting;
};

template <BlockMasks (*Scan)(const char*)>
[[gnu::always_inline]] inline TextCheck CheckLines(std::string_view text, const CheckTerms& terms)
{
    const NumberingOptions& options = terms.options;
    const OldLabel oldLabel(options);
    const bool everyLine = options.emptyLineMode == EmptyLineMode::Number;
    const char* p = text.data();
    const char* const end = p + text.size();
    LineEnds<Scan, true> ends(p, end);
    std::uint64_t line = 0;
    std::uint64_t numbered = 0;
    TextCheck check;
    // A text ending in a break gives no extra empty line, because the loop ends once p reaches
    // end.
    while (p != end) {
        const char* const at = ends.next();
        const char* lineEnd = at;
        // A CR right before the LF belongs to the break; at != p keeps at[-1] within the line.
        if (at != end && at != p && at[-1] == '\r' && *at == '\n')
            lineEnd = at - 1;
        std::string_view content(p, static_cast<std::size_t>(lineEnd - p));
        p = at == end ? end : at + 1;
        ++line;
        if (options.renumber) {
            const std::size_t label = oldLabel.length(content);
            if (label != std::string_view::npos) {
                content.remove_prefix(label);
            } else if (everyLine || !IsEmptyLine(content)) {
                check.stop = {NumberingStop::Reason::NoOldLabel, line, {}};
                return check;
            }
            // Each line's label length is kept as one byte: 0 when there is none, and longer
            // labels are capped at kLongOldLabel.
            check.oldLabels.push_back(label == std::string_view::npos ? 0
                                      : label < kLongOldLabel ? static_cast<std::uint8_t>(label)
                                                              : kLongOldLabel);
        }
        const LineNumberer::Action action = terms.numberer.classify(content);
        if (terms.counting && action == LineNumberer::Action::Number) {
            // The limit is already used up, so this line would need a number the style cannot
            // write.
            if (numbered == terms.numberer.limit()) {
                check.stop = {NumberingStop::Reason::OutOfRange, line,
                              NumberInSequence(options.firstNumber, options.step, numbered)};
                return check;
            }
            ++numbered;
        }
        if (action != LineNumberer::Action::Remove)
            ++check.keptLines;
    }
    return check;
}

#if defined(TORVANE_HAS_AVX2_PATH)
// Compiled for AVX2 as a whole, as the pass is.
TORVANE_AVX2 __attribute__((flatten)) TextCheck CheckLinesAvx2(std::string_view text,
                                                               const CheckTerms& terms)
{
    return CheckLines<ScanBlockAvx2>(text, terms);
}
#endif

} // namespace

TextCheck CheckNumbering(std::string_view text, const NumberingOptions& options,
                         std::uint64_t lineCount, StreamVectorPath path)
{
    // A line count of 0 is enough here, since only classify() and limit() are used.
    const LineNumberer numberer(options, 0);
    const CheckTerms terms{options, numberer, numberer.limit() < lineCount};
    // With no more lines than limit(), no line can run out of numbers.
    if (!options.renumber && !terms.counting)
        return {};
    if (!StreamVectorPathAvailable(path))
        path = BestStreamVectorPath();
    switch (path) {
    case StreamVectorPath::Scalar:
        break;
    case StreamVectorPath::Sse2:
#if defined(TORVANE_HAS_SSE2)
        return CheckLines<ScanBlockSse2>(text, terms);
#endif
        break;
    case StreamVectorPath::Avx2:
#if defined(TORVANE_HAS_AVX2_PATH)
        return CheckLinesAvx2(text, terms);
#endif
        break;
    }
    return CheckLines<ScanBlockScalar>(text, terms);
}

} // namespace torvane
