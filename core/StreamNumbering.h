#pragma once

#include "core/Numbering.h"

#include <cstddef>
#include <string_view>

namespace torvane {

// Takes the output of a pass piece by piece, in order. A sink may write a piece in the background:
// the bytes of a piece stay valid until the next call of write() or finish() has returned, and a
// pass ends with finish(), which returns only when everything taken has been written.
class ChunkSink
{
public:
    virtual ~ChunkSink() = default;
    // Returns false once the bytes (or earlier ones) could not be written; the pass then stops
    // and offers nothing more. chunk is never empty.
    virtual bool write(std::string_view chunk) = 0;
    // Returns false when any piece could not be written.
    virtual bool finish() { return true; }
};

// The size of the pieces a pass hands to its sink: large enough that the sink's cost per call
// does not matter, small enough to stay in the processor's caches and to cost few first touches
// of fresh pages.
inline constexpr std::size_t kStreamChunkSize = std::size_t{256} << 10;

struct StreamNumberingOutcome
{
    // The counts NumberLines reports for the same lines; complete only when written is true.
    NumberingResult result;
    // False when the sink refused a piece or reported a failure at the end.
    bool written = true;
};

// The instructions a pass scans the text with. Every path writes the same bytes.
enum class StreamVectorPath { Scalar, Sse2, Avx2 };

// Whether this build, on this processor, can scan the text by path.
bool StreamVectorPathAvailable(StreamVectorPath path);

// The fastest path this build and this processor have; passes take it unless given another (as
// tests do, to run each).
StreamVectorPath BestStreamVectorPath();

// Numbers the lines of text, split as ForEachLine splits them, by the rules of NumberLines
// (through LineNumberer), and hands the result to sink exactly as JoinLines would write the
// numbered list: every remaining line followed by eol, then calls sink.finish(). The text is
// read in one pass, plus one count of its lines under right alignment; the output goes through
// three buffers of chunkSize bytes used in turn (one is filled while the sink may still be writing
// another), so every piece the sink sees is at most chunkSize bytes. A path that is not available
// is replaced by the best one.
StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize = kStreamChunkSize);
StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize, StreamVectorPath path);

} // namespace torvane
