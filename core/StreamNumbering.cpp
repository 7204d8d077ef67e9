#include "core/StreamNumbering.h"

#include "core/ChunkWriter.h"
#include "core/HeldHead.h"
#include "core/StreamScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace torvane {
namespace {

// The numbering pass proper, for one way of scanning blocks. kEveryLine: every line is numbered
// (the mode that numbers empty lines too), so no line needs to be classified. kLfToLf: the text
// holds no CR and the output's break is LF, so a line is copied together with its own break.
template <BlockMasks (*Scan)(const char*), bool kEveryLine, bool kLfToLf>
[[gnu::always_inline]] inline NumberingResult
NumberLinesTo(std::string_view text, LineNumberer& numberer, std::size_t prefixSize,
              std::size_t suffixSize, std::string_view eol, ChunkWriter& out)
{
    std::uint64_t kept = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* const eolData = eol.data();
    const std::size_t eolSize = eol.size();
    // The usual breaks (LF, CR LF) are written with one store of two bytes.
    const bool eolInWord = eolSize <= 2;
    char eolBytes[2] = {};
    std::memcpy(eolBytes, eolData, std::min<std::size_t>(eolSize, 2));
    // The write position lives in locals: the stores of output bytes could alias the writer's
    // members, which would then be reloaded for every line.
    char* to = out.cursor();
    char* limit = to + out.room();
    LineEnds<Scan> ends(p, end);
    // A negative number is not counted up by its last digit: such a head is never held, and the
    // numberer counts for the whole pass.
    HeldHead head;
    head.size = numberer.head().size();
    if (!numberer.negative())
        head = HoldHead(numberer.head().data(), numberer.head().size(), suffixSize);
    // Numbered lines the numberer has not been told of, while the head is held.
    std::uint64_t pending = 0;
    while (p != end) {
        const char* const at = ends.next();
        const char* lineEnd = at;
        const char* next = end;
        if (at != end) {
            next = at + 1;
            // The CR of a CR LF belongs to the break. (A CR right before at != p lies in this
            // line, since a CR that ends a line is never followed by an LF.)
            if (!kLfToLf && at != p && at[-1] == '\r' && *at == '\n')
                lineEnd = at - 1;
        }
        const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        p = next;

        bool numbered = true;
        if constexpr (!kEveryLine) {
            const LineNumberer::Action action = numberer.classify(line);
            if (action == LineNumberer::Action::Remove)
                continue;
            numbered = action == LineNumberer::Action::Number;
        }
        const std::size_t headSize = numbered ? head.size : 0;
        const std::size_t size = headSize + line.size() + eolSize;
        if (size <= static_cast<std::size_t>(limit - to)) {
            if (numbered) {
                if (head.held) {
                    // 16 bytes, within the room and the slack; what lies past the head is
                    // overwritten by the line.
                    std::memcpy(to, &head.bytes, 16);
                    to += headSize;
                } else {
                    to = CopyExact(to, numberer.head().data(), headSize);
                }
            }
            if (kLfToLf && at != end) {
                // The LF at the line's end is the break to write.
                to = CopyLine(to, std::string_view(line.data(), line.size() + 1), end);
            } else {
                to = CopyLine(to, line, end);
                if (eolInWord) {
                    std::memcpy(to, eolBytes, 2);
                    to += eolSize;
                } else {
                    to = CopyExact(to, eolData, eolSize);
                }
            }
        } else {
            out.advanceTo(to);
            if (numbered) {
                char held[16];
                std::memcpy(held, &head.bytes, 16);
                out.put(head.held ? std::string_view(held, headSize) : numberer.head());
            }
            out.put(line);
            out.put(eol);
            to = out.cursor();
            limit = to + out.room();
            if (out.failed())
                break;
        }
        if constexpr (!kEveryLine) {
            ++kept;
            if (!numbered)
                continue;
        }
        if (!head.held) {
            numberer.advance();
            head.size = numberer.head().size();
            continue;
        }
        ++pending;
        if (head.lastDigit != '9') {
            head.countUp();
        } else {
            head = CarryHeldHead(head, prefixSize, suffixSize);
            if (!head.held) {
                // Grown out of the words: from here on the numberer counts, once it has caught
                // up (at most once in a pass).
                for (; pending != 0; --pending)
                    numberer.advance();
            }
        }
    }
    out.advanceTo(to);
    const std::uint64_t numbered = numberer.numbered() + pending;
    return {static_cast<std::int64_t>(kEveryLine ? numbered : kept),
            static_cast<std::int64_t>(numbered)};
}

// The pass for one way of scanning, with the classification of lines left out where the mode
// numbers every line.
template <BlockMasks (*Scan)(const char*)>
[[gnu::always_inline]] inline NumberingResult
NumberLinesBy(std::string_view text, LineNumberer& numberer, const NumberingOptions& options,
              bool lfOnly, std::string_view eol, ChunkWriter& out)
{
    const bool lfToLf = lfOnly && eol == "\n";
    const std::size_t prefix = options.prefix.size();
    const std::size_t suffix = options.suffix.size();
    if (options.emptyLineMode == EmptyLineMode::Number) {
        return lfToLf ? NumberLinesTo<Scan, true, true>(text, numberer, prefix, suffix, eol, out)
                      : NumberLinesTo<Scan, true, false>(text, numberer, prefix, suffix, eol, out);
    }
    return lfToLf ? NumberLinesTo<Scan, false, true>(text, numberer, prefix, suffix, eol, out)
                  : NumberLinesTo<Scan, false, false>(text, numberer, prefix, suffix, eol, out);
}

#if defined(TORVANE_HAS_AVX2_PATH)
// The pass compiled for AVX2 as a whole, so that its copies of short lines move 32 bytes at a time.
TORVANE_AVX2 __attribute__((flatten)) NumberingResult
NumberLinesAvx2(std::string_view text, LineNumberer& numberer, const NumberingOptions& options,
                bool lfOnly, std::string_view eol, ChunkWriter& out)
{
    return NumberLinesBy<ScanBlockAvx2>(text, numberer, options, lfOnly, eol, out);
}
#endif

} // namespace

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    return NumberTextToSink(text, options, eol, sink, chunkSize, BestStreamVectorPath());
}

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize, StreamVectorPath path)
{
    if (!StreamVectorPathAvailable(path))
        path = BestStreamVectorPath();
    // Only right alignment needs the count, and counting is a pass of its own over the text.
    const bool needsCount = options.alignment == NumberAlignment::Right;
    // Without the count, nothing is known of the breaks in the text.
    const LineCount count = needsCount ? CountLinesQuickly(text, path) : LineCount{};
    LineNumberer numberer(options, count.lines);
    const bool lfOnly = !count.hasCr;
    ChunkWriter out(sink, chunkSize);
    NumberingResult result;
    switch (path) {
    case StreamVectorPath::Scalar:
        result = NumberLinesBy<ScanBlockScalar>(text, numberer, options, lfOnly, eol, out);
        break;
    case StreamVectorPath::Sse2:
#if defined(TORVANE_HAS_SSE2)
        result = NumberLinesBy<ScanBlockSse2>(text, numberer, options, lfOnly, eol, out);
#endif
        break;
    case StreamVectorPath::Avx2:
#if defined(TORVANE_HAS_AVX2_PATH)
        result = NumberLinesAvx2(text, numberer, options, lfOnly, eol, out);
#endif
        break;
    }
    const bool written = out.finish();
    return {result, written};
}

} // namespace torvane
