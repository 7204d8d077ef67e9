#include "core/StreamNumbering.h"

#include "core/ChunkWriter.h"
#include "core/HeldHead.h"
#include "core/NumberingCheck.h"
#include "core/OldLabel.h"
#include "core/SteppedHead.h"
#include "core/StreamScan.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace torvane {

// These two are named outside the anonymous namespace: NumberingPass::State, a class with linkage,
// holds them. No other source of the program has types of these names.

// What a pass does beyond the window's numbering. Plain: nothing. Stripped: each line loses its
// old label first. Checked: besides, a number may be one the style cannot write (the head is
// then counted by the pass, see State::checked), and old labels go where State::strip says.
enum class Extras { Plain, Stripped, Checked };

// How a pass splits its text and writes the breaks. Any and Lf: as LineBreaks says, each line
// followed by the output's break. LfKept: Lf with LF as the output's break too, so that a line is
// copied together with its own break.
enum class Splitting { Any, Lf, LfKept };

namespace {

// Counts the head up once a line has been numbered with it: a held head by itself (pending then
// counts the lines the numberer has not been told of), any other through the numberer.
[[gnu::always_inline]] inline void CountUp(HeldHead& head, std::uint64_t& pending,
                                           LineNumberer& numberer, std::size_t prefixSize,
                                           std::size_t suffixSize)
{
    if (!head.held) {
        numberer.advance();
        head.size = numberer.head().size();
        return;
    }
    ++pending;
    if (head.mayCountUp()) {
        head.countUp();
        return;
    }
    head = CarryHeldHead(head, prefixSize, suffixSize);
    if (!head.held) {
        // Grown out of the words: from here on the numberer counts, once it has caught up (at
        // most once in a pass).
        for (; pending != 0; --pending)
            numberer.advance();
    }
}

} // namespace

struct NumberingPass::State
{
    State(const NumberingOptions& options, std::uint64_t lineCount, std::string_view eolText,
          ChunkSink& sink, LineBreaks breaks, std::size_t chunkSize, StreamVectorPath scanPath)
        : numberer(options, lineCount), prefixSize(options.prefix.size()),
          suffixSize(options.suffix.size()), eol(eolText),
          everyLine(options.emptyLineMode == EmptyLineMode::Number),
          splitting(breaks == LineBreaks::Any ? Splitting::Any
                    : eolText == "\n"         ? Splitting::LfKept
                                              : Splitting::Lf),
          path(StreamVectorPathAvailable(scanPath) ? scanPath : BestStreamVectorPath()),
          out(sink, chunkSize), checked(numberer.limit() != kEndless), strip(options.renumber),
          oldLabel(options)
    {
        // A number that does not count up by one in its text (a negative one) is never held, and
        // the numberer counts for the whole pass.
        head.size = numberer.head().size();
        if (numberer.countsInText())
            head = HoldHead(numberer.head().data(), numberer.head().size(), suffixSize,
                            numberer.place());
    }

    static constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();

    // Once the sink has refused a piece or a line has stopped the pass, nothing more is done.
    bool halted() const { return out.failed() || stop; }

    // Numbers the lines that end within [p, end); returns where the line the piece leaves open
    // starts (end when none is).
    const char* numberWholeLines(const char* p, const char* end);
    template <BlockMasks (*Scan)(const char*)> const char* numberBy(const char* p, const char* end);
    template <BlockMasks (*Scan)(const char*), bool kEveryLine, Splitting kSplitting,
              Extras kExtras>
    const char* numberLines(const char* p, const char* end);
    template <BlockMasks (*Scan)(const char*), Extras kExtras>
    const char* numberBySplitting(const char* p, const char* end);
#if defined(TORVANE_HAS_AVX2_PATH)
    const char* numberLinesAvx2(const char* p, const char* end);
#endif

    // The open line at the start of a piece: ends it at the piece's first break, or extends it by
    // the whole piece. Returns where the next line starts.
    const char* continueLine(const char* p, const char* end);
    // The open line goes on with part, which holds no break.
    void extendLine(std::string_view part);
    // The open line ends with last.
    void endLine(std::string_view last);
    // line without the old label it starts with, where the pass takes old labels off; index:
    // the line's, from 0.
    std::string_view withoutOldLabel(std::string_view line, std::uint64_t index) const;
    // The text of a stepped head, written into headText.
    std::string_view steppedHeadText(const SteppedHead& from);
    // Writes the head of the open line; false when the line stops the pass instead.
    bool startNumberedLine();
    // The checked pass, before a numbered line once the head has served the lines it was set up
    // for: tells the numberer of the lines numbered meanwhile and sets the head up for the next
    // ones. False, with stop set, when the number of the line (line, counted from 1) is one the
    // style cannot write.
    bool renewHead(std::uint64_t line);

    LineNumberer numberer;
    std::size_t prefixSize;
    std::size_t suffixSize;
    std::string eol;
    bool everyLine;
    Splitting splitting;
    StreamVectorPath path;
    ChunkWriter out;
    // The head of the next numbered line, held while it fits; pending: lines numbered with the held
    // head that the numberer has not been told of.
    HeldHead head;
    std::uint64_t pending = 0;
    // Lines kept, counted only where not every line is numbered.
    std::uint64_t kept = 0;
    // The line the last piece left open: none, started (its head and first bytes written), or
    // held (blank so far, its bytes kept in held until its end decides its fate).
    enum class Open { None, Started, Held } open = Open::None;
    std::string held;
    // The last piece ended with a CR, whose LF, if the next piece starts with one, belongs to it.
    bool lfMayFollow = false;

    // torvane-number's alone. The checked pass: a number may be one the style cannot write. Its
    // head is a SteppedHead where one serves (active), else the numberer's, renewed for every
    // line; budget: the numbered lines it serves before renewHead. strip: each line loses its old
    // label first.
    bool checked;
    bool strip;
    OldLabel oldLabel;
    // The lengths of the old labels found already (see useOldLabels).
    const std::uint8_t* oldLabels = nullptr;
    std::uint64_t oldLabelCount = 0;
    SteppedHead stepped;
    std::string steppedText;
    std::string headText;
    bool steppedActive = false;
    std::uint64_t budget = 0;
    // The lines that have ended, counted where the pass is checked or strips, to name the one that
    // stops it and to find the lengths of old labels.
    std::uint64_t linesEnded = 0;
    NumberingStop stop;
};

// The pass proper, for one way of scanning blocks. kEveryLine: every line is numbered (the mode
// that numbers empty lines too), so no line needs to be classified. kExtras: what the pass does
// beyond the window's (which is Plain).
template <BlockMasks (*Scan)(const char*), bool kEveryLine, Splitting kSplitting, Extras kExtras>
[[gnu::always_inline]] inline const char* NumberingPass::State::numberLines(const char* p,
                                                                            const char* const end)
{
    constexpr bool kChecked = kExtras == Extras::Checked;
    constexpr bool kCrEnds = kSplitting == Splitting::Any;
    constexpr bool kBreakKept = kSplitting == Splitting::LfKept;
    const char* const eolData = eol.data();
    const std::size_t eolSize = eol.size();
    // The usual breaks (LF, CR LF) are written with one store of two bytes.
    const bool eolInWord = eolSize <= 2;
    char eolBytes[2] = {};
    std::memcpy(eolBytes, eolData, std::min<std::size_t>(eolSize, 2));
    // The write position, the head and the counts live in locals: the stores of output bytes
    // could alias the members, which would then be reloaded for every line.
    char* to = out.cursor();
    char* limit = to + out.room();
    LineEnds<Scan, kCrEnds> ends(p, end);
    HeldHead heldHead = head;
    std::uint64_t pendingHere = pending;
    std::uint64_t keptHere = 0;
    SteppedHead steppedHere = stepped;
    bool steppedHereActive = steppedActive;
    std::uint64_t budgetHere = budget;
    std::uint64_t linesHere = linesEnded;
    for (;;) {
        const char* const at = ends.next();
        if (at == end)
            break;
        const char* lineEnd = at;
        // The CR of a CR LF belongs to the break. (A CR right before at != p lies in this line,
        // since a CR that ends a line is never followed by an LF.)
        if (kCrEnds && at != p && at[-1] == '\r' && *at == '\n')
            lineEnd = at - 1;
        std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        const char* const lineStart = p;
        p = at + 1;
        if constexpr (kExtras != Extras::Plain) {
            line = withoutOldLabel(line, linesHere);
            ++linesHere;
        }

        bool numbered = true;
        if constexpr (!kEveryLine) {
            const LineNumberer::Action action = numberer.classify(line);
            if (action == LineNumberer::Action::Remove)
                continue;
            numbered = action == LineNumberer::Action::Number;
        }
        std::size_t headSize = numbered ? heldHead.size : 0;
        if constexpr (kChecked) {
            if (numbered && budgetHere == 0) {
                pending = pendingHere;
                const bool renewed = renewHead(linesHere);
                pendingHere = pending;
                if (!renewed) {
                    // The line is left unwritten, and so is everything after it.
                    p = lineStart;
                    --linesHere;
                    break;
                }
                steppedHere = stepped;
                steppedHereActive = steppedActive;
                budgetHere = budget;
            }
            if (numbered)
                headSize = steppedHereActive ? steppedHere.size : numberer.head().size();
        }
        const std::size_t size = headSize + line.size() + eolSize;
        if (size <= static_cast<std::size_t>(limit - to)) {
            if (numbered) {
                if (kChecked && steppedHereActive) {
                    to = steppedHere.write(to);
                } else if (!kChecked && heldHead.held) {
                    // 16 bytes, within the room and the slack; what lies past the head is
                    // overwritten by the line.
                    std::memcpy(to, &heldHead.bytes, 16);
                    to += headSize;
                } else {
                    to = CopyExact(to, numberer.head().data(), headSize);
                }
            }
            if constexpr (kBreakKept) {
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
                char bytes[16];
                std::memcpy(bytes, &heldHead.bytes, 16);
                if (kChecked && steppedHereActive)
                    out.put(steppedHeadText(steppedHere));
                else if (!kChecked && heldHead.held)
                    out.put(std::string_view(bytes, headSize));
                else
                    out.put(numberer.head());
            }
            out.put(line);
            out.put(eol);
            to = out.cursor();
            limit = to + out.room();
            if (out.failed())
                break;
        }
        if constexpr (!kEveryLine) {
            ++keptHere;
            if (!numbered)
                continue;
        }
        if constexpr (kChecked) {
            --budgetHere;
            ++pendingHere;
            if (steppedHereActive)
                steppedHere.countOn();
        } else {
            CountUp(heldHead, pendingHere, numberer, prefixSize, suffixSize);
        }
    }
    out.advanceTo(to);
    head = heldHead;
    pending = pendingHere;
    kept += keptHere;
    if constexpr (kChecked) {
        stepped = steppedHere;
        budget = budgetHere;
    }
    linesEnded = linesHere;
    return p;
}

// The pass for one way of scanning and what it does beyond the window's, with the classification
// of lines left out where the mode numbers every line.
template <BlockMasks (*Scan)(const char*), Extras kExtras>
[[gnu::always_inline]] inline const char* NumberingPass::State::numberBySplitting(const char* p,
                                                                                  const char* end)
{
    switch (splitting) {
    case Splitting::Any:
        return everyLine ? numberLines<Scan, true, Splitting::Any, kExtras>(p, end)
                         : numberLines<Scan, false, Splitting::Any, kExtras>(p, end);
    case Splitting::Lf:
        return everyLine ? numberLines<Scan, true, Splitting::Lf, kExtras>(p, end)
                         : numberLines<Scan, false, Splitting::Lf, kExtras>(p, end);
    case Splitting::LfKept:
        break;
    }
    return everyLine ? numberLines<Scan, true, Splitting::LfKept, kExtras>(p, end)
                     : numberLines<Scan, false, Splitting::LfKept, kExtras>(p, end);
}

template <BlockMasks (*Scan)(const char*)>
[[gnu::always_inline]] inline const char* NumberingPass::State::numberBy(const char* p,
                                                                         const char* end)
{
    if (checked)
        return numberBySplitting<Scan, Extras::Checked>(p, end);
    return strip ? numberBySplitting<Scan, Extras::Stripped>(p, end)
                 : numberBySplitting<Scan, Extras::Plain>(p, end);
}

#if defined(TORVANE_HAS_AVX2_PATH)
// The pass compiled for AVX2 as a whole, so that its copies of short lines move 32 bytes at a time.
TORVANE_AVX2 __attribute__((flatten)) const char*
NumberingPass::State::numberLinesAvx2(const char* p, const char* end)
{
    return numberBy<ScanBlockAvx2>(p, end);
}
#endif

const char* NumberingPass::State::numberWholeLines(const char* p, const char* end)
{
    switch (path) {
    case StreamVectorPath::Scalar:
        break;
    case StreamVectorPath::Sse2:
#if defined(TORVANE_HAS_SSE2)
        return numberBy<ScanBlockSse2>(p, end);
#endif
        break;
    case StreamVectorPath::Avx2:
#if defined(TORVANE_HAS_AVX2_PATH)
        return numberLinesAvx2(p, end);
#endif
        break;
    }
    return numberBy<ScanBlockScalar>(p, end);
}

const char* NumberingPass::State::continueLine(const char* p, const char* end)
{
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    LineBreakAt lineBreak{rest.find('\n'), "\n"};
    if (splitting == Splitting::Any)
        lineBreak = FindLineBreak(rest);
    if (lineBreak.at >= rest.size()) {
        extendLine(rest);
        return end;
    }
    endLine(rest.substr(0, lineBreak.at));
    return p + lineBreak.at + lineBreak.text.size();
}

std::string_view NumberingPass::State::withoutOldLabel(std::string_view line,
                                                       std::uint64_t index) const
{
    if (!strip)
        return line;
    if (index < oldLabelCount && oldLabels[index] != kLongOldLabel) {
        line.remove_prefix(oldLabels[index]);
    } else if (const std::size_t label = oldLabel.length(line); label != std::string_view::npos) {
        line.remove_prefix(label);
    }
    return line;
}

std::string_view NumberingPass::State::steppedHeadText(const SteppedHead& from)
{
    headText.resize(std::max<std::size_t>(from.size, 16) + 8);
    from.write(headText.data());
    return std::string_view(headText.data(), from.size);
}

bool NumberingPass::State::renewHead(std::uint64_t line)
{
    numberer.advanceBy(pending);
    pending = 0;
    if (numberer.numbered() >= numberer.limit()) {
        stop = {NumberingStop::Reason::OutOfRange, line, numberer.number()};
        return false;
    }
    budget = StepHead(stepped, steppedText, numberer);
    steppedActive = budget != 0;
    if (!steppedActive)
        budget = 1;
    return true;
}

bool NumberingPass::State::startNumberedLine()
{
    if (checked) {
        if (budget == 0 && !renewHead(linesEnded + 1))
            return false;
        --budget;
        ++pending;
        if (steppedActive) {
            out.put(steppedHeadText(stepped));
            stepped.countOn();
        } else {
            out.put(numberer.head());
        }
    } else {
        char bytes[16];
        std::memcpy(bytes, &head.bytes, 16);
        out.put(head.held ? std::string_view(bytes, head.size) : numberer.head());
        CountUp(head, pending, numberer, prefixSize, suffixSize);
    }
    open = Open::Started;
    return true;
}

void NumberingPass::State::extendLine(std::string_view part)
{
    // A label can be told only from the whole start of a line: a line that may lose one is held
    // to its end.
    if (strip) {
        held.append(part);
        open = Open::Held;
        return;
    }
    if (open != Open::Started && (everyLine || !IsEmptyLine(part))) {
        if (!startNumberedLine())
            return;
        out.put(held);
        held.clear();
    }
    if (open == Open::Started) {
        out.put(part);
    } else {
        held.append(part);
        open = Open::Held;
    }
}

void NumberingPass::State::endLine(std::string_view last)
{
    if (open != Open::Started) {
        std::string_view line = last;
        if (!held.empty()) {
            held.append(last);
            line = held;
        }
        line = withoutOldLabel(line, linesEnded);
        switch (numberer.classify(line)) {
        case LineNumberer::Action::Number:
            if (!startNumberedLine())
                return;
            break;
        case LineNumberer::Action::Keep:
            break;
        case LineNumberer::Action::Remove:
            held.clear();
            open = Open::None;
            ++linesEnded;
            return;
        }
        last = line;
    }
    out.put(last);
    out.put(eol);
    held.clear();
    open = Open::None;
    ++kept;
    ++linesEnded;
}

NumberingPass::NumberingPass(const NumberingOptions& options, std::uint64_t lineCount,
                             std::string_view eol, ChunkSink& sink, LineBreaks breaks,
                             std::size_t chunkSize, StreamVectorPath path)
    : state_(std::make_unique<State>(options, lineCount, eol, sink, breaks, chunkSize, path))
{}

NumberingPass::~NumberingPass() = default;

void NumberingPass::feed(std::string_view piece)
{
    State& s = *state_;
    if (piece.empty() || s.halted())
        return;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (s.lfMayFollow) {
        s.lfMayFollow = false;
        if (*p == '\n')
            ++p;
    }
    if (s.open != State::Open::None && p != end)
        p = s.continueLine(p, end);
    if (p != end && !s.halted())
        p = s.numberWholeLines(p, end);
    if (p != end && !s.halted())
        s.extendLine(std::string_view(p, static_cast<std::size_t>(end - p)));
    // A CR is always a break, so one that ends the piece has ended a line.
    s.lfMayFollow = s.splitting == Splitting::Any && piece.back() == '\r';
}

void NumberingPass::useOldLabels(const std::vector<std::uint8_t>& oldLabels)
{
    state_->oldLabels = oldLabels.data();
    state_->oldLabelCount = oldLabels.size();
}

void NumberingPass::handOn()
{
    state_->out.flush();
}

bool NumberingPass::failed() const
{
    return state_->halted();
}

StreamNumberingOutcome NumberingPass::finish()
{
    State& s = *state_;
    if (s.open != State::Open::None && !s.halted())
        s.endLine({});
    const bool written = s.out.finish();
    const std::uint64_t numbered = s.numberer.numbered() + s.pending;
    return {{static_cast<std::int64_t>(s.everyLine ? numbered : s.kept),
             static_cast<std::int64_t>(numbered)},
            written,
            s.stop};
}

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    return NumberTextToSink(text, options, eol, sink, chunkSize, BestStreamVectorPath());
}

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize, StreamVectorPath path,
                                        std::string_view lead)
{
    if (!StreamVectorPathAvailable(path))
        path = BestStreamVectorPath();
    // Only right alignment needs the count, and counting is a pass of its own over the text.
    // Without the count, nothing is known of the breaks in the text; a text without any CR splits
    // alike at LF alone, and its lines may then be copied with their own LF.
    const bool counted = options.alignment == NumberAlignment::Right;
    const LineCount count = counted ? CountLinesQuickly(text, path) : LineCount{};
    // A text has at most one line more than it has bytes.
    const TextCheck check =
        CheckNumbering(text, options, counted ? count.lines : text.size() + 1, path);
    if (check.stop) {
        StreamNumberingOutcome outcome;
        outcome.written = sink.finish();
        outcome.stop = check.stop;
        return outcome;
    }
    if (!lead.empty() && !sink.write(lead)) {
        sink.finish();
        return {{}, false, {}};
    }
    NumberingPass pass(options, WidthLineCount(options, count.lines, check.keptLines), eol, sink,
                       count.hasCr ? LineBreaks::Any : LineBreaks::Lf, chunkSize, path);
    pass.useOldLabels(check.oldLabels);
    pass.feed(text);
    return pass.finish();
}

namespace {

std::uint64_t CountLfLines(std::string_view text)
{
    if (text.empty())
        return 0;
    return TallyBreaks(text, BestStreamVectorPath()).lf + (text.back() == '\n' ? 0 : 1);
}

// How much of the source one step of fill feeds the pass: small enough that a step never
// overshoots a piece by much, large enough that the per-step work vanishes.
constexpr std::size_t kFeedBytes = std::size_t(1) << 16;

} // namespace

PieceNumberer::PieceNumberer(std::string_view source, const NumberingOptions& options)
    : source_(source), lineCount_(CountLfLines(source)),
      pass_(options, lineCount_, "\n", sink_, LineBreaks::Lf)
{}

bool PieceNumberer::fill(std::string& piece, std::size_t pieceBytes)
{
    sink_.target = &piece;
    while (next_ < source_.size() && piece.size() < pieceBytes) {
        // Each step ends after a line break (or at the end), so the pass hands on whole lines.
        std::size_t end = std::min(next_ + kFeedBytes, source_.size());
        if (end < source_.size()) {
            const std::size_t lf = source_.find('\n', end - 1);
            end = lf == std::string_view::npos ? source_.size() : lf + 1;
        }
        pass_.feed(source_.substr(next_, end - next_));
        next_ = end;
        pass_.handOn();
    }
    if (next_ < source_.size())
        return true;
    if (!finished_) {
        result_ = pass_.finish().result;
        finished_ = true;
    }
    return false;
}

} // namespace torvane
