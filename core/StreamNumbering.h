#pragma once

#include "core/Numbering.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // The lines kept and the lines numbered; complete only when written is true.
    NumberingResult result;
    // False when the sink refused a piece or reported a failure at the end.
    bool written = true;
    // Set when a line stopped the pass (see NumberingStop): the lines before it were numbered and
    // handed on, it and the rest were not. A whole text is checked first (CheckNumbering), so
    // that one is stopped before anything is handed on.
    NumberingStop stop;
};

// In the lengths of old labels a pass is told of (NumberingPass::useOldLabels): a label of this
// length or longer, which the pass reads again.
inline constexpr std::uint8_t kLongOldLabel = 255;

// The instructions a pass scans the text with. Every path writes the same bytes.
enum class StreamVectorPath { Scalar, Sse2, Avx2 };

// Whether this build, on this processor, can scan the text by path.
bool StreamVectorPathAvailable(StreamVectorPath path);

// The fastest path this build and this processor have; passes take it unless given another (as
// tests do, to run each).
StreamVectorPath BestStreamVectorPath();

// How the lines of a text end. Any: CR LF, LF or a lone CR, as ForEachLine splits them (files
// and streams). Lf: only LF, a CR being an ordinary character (the window's text, whose lines are
// held separated by LF).
enum class LineBreaks { Any, Lf };

// The numbering pass, fed a text a piece at a time: the one place that walks lines through a
// LineNumberer. Numbers by the rules of LineNumberer and hands the result to sink as every kept
// line, with its head when it is numbered, followed by eol (what JoinLines would write for the
// numbered list). The output goes through three buffers of chunkSize bytes used in turn (one is
// filled while the sink may still be writing another), so every piece the sink sees is at most
// chunkSize bytes. A piece is scanned a 64-byte block at a time by path's instructions (a path
// that is not available is replaced by the best one); every path writes the same bytes.
class NumberingPass
{
public:
    // lineCount: the lines of the whole text, as breaks split it; it sets the width of
    // right-aligned numbers and is not used under left alignment, where a text may be numbered
    // before its end is known.
    NumberingPass(const NumberingOptions& options, std::uint64_t lineCount, std::string_view eol,
                  ChunkSink& sink, LineBreaks breaks = LineBreaks::Any,
                  std::size_t chunkSize = kStreamChunkSize,
                  StreamVectorPath path = BestStreamVectorPath());
    ~NumberingPass();
    NumberingPass(const NumberingPass&) = delete;
    NumberingPass& operator=(const NumberingPass&) = delete;

    // Numbers and writes every line that piece completes. What follows the piece's last break
    // starts a line that later pieces or finish() complete; it is written on at once (a line is
    // never held whole), except while it is blank and empty lines are skipped or removed: then it
    // waits in memory until its end decides whether it gets a number. A CR that ends a piece ends
    // a line; an LF that starts the next piece belongs to it. Nothing is written once the sink
    // has refused a piece.
    void feed(std::string_view piece);

    // Under renumbering: the length of the old label of each line to come, in order, as
    // CheckNumbering found them, so that the pass need not read the labels again; 0 for a line
    // without one, kLongOldLabel for one to be read again (its length does not fit). Lines past
    // the end of oldLabels are read. REQUIRES: the lines are split as CheckNumbering splits them
    // (ForEachLine), and oldLabels outlives the pass.
    void useOldLabels(const std::vector<std::uint8_t>& oldLabels);

    // Hands what has been numbered so far to the sink now, rather than once a buffer is full.
    void handOn();

    // True once the sink has refused a piece or a line has stopped the pass.
    bool failed() const;

    // Ends the text (an open last line is a line too), hands everything on, calls sink.finish()
    // and returns the counts. Call once, and feed nothing after it.
    StreamNumberingOutcome finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Numbers a whole text in memory with one NumberingPass (Any breaks), counting its lines first
// when right alignment needs the count, and ends with sink.finish(). What would stop the pass
// (CheckNumbering) stops it before anything is handed on. lead, when there is one, is handed on in
// front of the numbered text (a byte-order mark), and only when the text is numbered.
StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize = kStreamChunkSize);
StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize, StreamVectorPath path,
                                        std::string_view lead = {});

// A text of UTF-8 lines separated by LF (the window's form), read in place, numbered a piece at a
// time into pieces of the same form, so that the numbered text is never held whole beside the
// source.
class PieceNumberer
{
public:
    // source: the whole text; it must stay unchanged and alive while fill is called. The lines
    // are counted here.
    PieceNumberer(std::string_view source, const NumberingOptions& options);
    PieceNumberer(const PieceNumberer&) = delete;
    PieceNumberer& operator=(const PieceNumberer&) = delete;

    // The lines of the text before numbering (LF breaks; a final LF opens no further line).
    std::uint64_t lineCount() const { return lineCount_; }
    // How many bytes of the source have been numbered so far.
    std::size_t consumed() const { return next_; }

    // Appends the numbered form of the next lines of source to piece, every kept line ended by
    // LF, until piece holds at least pieceBytes or the text is done. Each piece holds whole lines
    // only. Returns false once the text is done and its last lines are in piece.
    bool fill(std::string& piece, std::size_t pieceBytes);

    // The counts of the pass; complete once fill has returned false.
    NumberingResult result() const { return result_; }

private:
    class AppendingSink : public ChunkSink
    {
    public:
        bool write(std::string_view chunk) override
        {
            target->append(chunk);
            return true;
        }
        std::string* target = nullptr;
    };

    std::string_view source_;
    std::size_t next_ = 0;
    std::uint64_t lineCount_ = 0;
    AppendingSink sink_;
    NumberingPass pass_;
    NumberingResult result_;
    bool finished_ = false;
};

} // namespace torvane
