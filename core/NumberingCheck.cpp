#include "core/NumberingCheck.h"

#include "core/OldLabel.h"
#include "core/StreamScan.h"

namespace torvane {
namespace {

template <BlockMasks (*Scan)(const char*)>
TextCheck CheckLines(std::string_view text, const NumberingOptions& options,
                     const LineNumberer& numberer, bool counting)
{
    const OldLabel oldLabel(options);
    const bool everyLine = options.emptyLineMode == EmptyLineMode::Number;
    const char* p = text.data();
    const char* const end = p + text.size();
    LineEnds<Scan, true> ends(p, end);
    std::uint64_t line = 0;
    std::uint64_t numbered = 0;
    TextCheck check;
    while (p != end) {
        const char* const at = ends.next();
        const char* lineEnd = at;
        if (at != end && at != p && at[-1] == '\r' && *at == '\n')
            lineEnd = at - 1;
        std::string_view content(p, static_cast<std::size_t>(lineEnd - p));
        p = at == end ? end : at + 1;
        ++line;
        if (options.renumber) {
            const std::size_t label = oldLabel.length(content);
            if (label != std::string_view::npos)
                content.remove_prefix(label);
            else if (everyLine || !IsEmptyLine(content)) {
                check.stop = {NumberingStop::Reason::NoOldLabel, line, {}};
                return check;
            }
        }
        const LineNumberer::Action action = numberer.classify(content);
        if (counting && action == LineNumberer::Action::Number) {
            if (numbered == numberer.limit()) {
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

} // namespace

TextCheck CheckNumbering(std::string_view text, const NumberingOptions& options,
                         std::uint64_t lineCount, StreamVectorPath path)
{
    const LineNumberer numberer(options, 0);
    const bool counting = numberer.limit() < lineCount;
    if (!options.renumber && !counting)
        return {};
#if defined(TORVANE_HAS_SSE2)
    if (path != StreamVectorPath::Scalar && StreamVectorPathAvailable(StreamVectorPath::Sse2))
        return CheckLines<ScanBlockSse2>(text, options, numberer, counting);
#endif
    (void)path;
    return CheckLines<ScanBlockScalar>(text, options, numberer, counting);
}

} // namespace torvane
