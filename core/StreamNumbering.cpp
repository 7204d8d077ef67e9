#include "core/StreamNumbering.h"

#include "core/TextCodec.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace torvane {
namespace {

// Room the fast copies below may write past the bytes they are asked for.
constexpr std::size_t kSlack = 128;

// Collects output in buffers used in turn and hands each on whole, so that the sink may write one
// while another is filled. Two would do for that; with three, a buffer is filled again only after
// the sink's writer has moved on by a whole piece, so that filling it competes less with that
// writer for the same cache lines (measured: about 3 ms less on 100 MB written to a file).
// After the sink has refused once, everything is dropped.
class ChunkWriter
{
public:
    static constexpr int kBuffers = 3;

    ChunkWriter(ChunkSink& sink, std::size_t capacity)
        : sink_(sink), capacity_(std::max<std::size_t>(capacity, 1)),
          // Not value-initialised: a page of a buffer is touched only once output reaches it.
          buffers_{std::unique_ptr<char[]>(new char[capacity_ + kSlack]),
                   std::unique_ptr<char[]>(new char[capacity_ + kSlack]),
                   std::unique_ptr<char[]>(new char[capacity_ + kSlack])},
          buffer_(buffers_[0].get())
    {}

    bool failed() const { return failed_; }

    std::size_t room() const { return capacity_ - used_; }

    // Where the next byte goes. The kSlack bytes after room() may be written, and are dropped.
    char* cursor() { return buffer_ + used_; }
    // REQUIRES: end lies in [cursor(), cursor() + room()].
    void advanceTo(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    void put(std::string_view bytes)
    {
        while (bytes.size() > room()) {
            const std::size_t part = room();
            std::memcpy(cursor(), bytes.data(), part);
            used_ += part;
            bytes.remove_prefix(part);
            if (!flush())
                return;
        }
        std::memcpy(cursor(), bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    bool flush()
    {
        if (used_ > 0 && !failed_ && !sink_.write(std::string_view(buffer_, used_)))
            failed_ = true;
        used_ = 0;
        current_ = (current_ + 1) % kBuffers;
        buffer_ = buffers_[current_].get();
        return !failed_;
    }

    // Hands on what is left and waits until the sink is done with both buffers.
    bool finish()
    {
        flush();
        if (!sink_.finish())
            failed_ = true;
        return !failed_;
    }

private:
    ChunkSink& sink_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffers_[kBuffers];
    int current_ = 0;
    char* buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Keeps what a pass writes in memory.
class StringSink : public ChunkSink
{
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    bool write(std::string_view chunk) override
    {
        bytes_.append(chunk);
        return true;
    }

private:
    std::string& bytes_;
};

// Copies n bytes exactly, without a call for the short lengths a number's head has: two copies of
// a fixed size that overlap in the middle cover every length between that size and twice it.
inline char* CopyExact(char* to, const char* from, std::size_t n)
{
    if (n >= 8 && n <= 32) {
        if (n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        }
    } else if (n >= 2 && n < 8) {
        if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            std::memcpy(to, from, 2);
            std::memcpy(to + n - 2, from + n - 2, 2);
        }
    } else if (n == 1) {
        *to = *from;
    } else if (n != 0) {
        std::memcpy(to, from, n);
    }
    return to + n;
}

// Copies a line of the text. Most lines are shorter than kSlack: for them a copy of fixed size,
// which reads past the line (but not past the text) and writes into the slack, spares the branches
// on the length that mispredict with every change of it. REQUIRES: kSlack bytes of room at to.
inline char* CopyLine(char* to, std::string_view line, const char* textEnd)
{
    if (line.size() <= kSlack && static_cast<std::size_t>(textEnd - line.data()) >= kSlack)
        std::memcpy(to, line.data(), kSlack);
    else
        std::memcpy(to, line.data(), line.size());
    return to + line.size();
}

// Where a pass stands in the text: lines ending at CR, LF or CR LF, told apart by the byte masks
// of 64-byte blocks. Bit i of a mask stands for byte i of the block.
struct BlockMasks
{
    std::uint64_t lf;
    std::uint64_t cr;
};

BlockMasks ScanBlockScalar(const char* p)
{
    BlockMasks masks{0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.lf |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        masks.cr |= static_cast<std::uint64_t>(p[i] == '\r') << i;
    }
    return masks;
}

// The line counts of a stretch of text: every LF, every CR, and every CR with an LF right after.
struct BreakTally
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t crlf = 0;
};

// Tallies the bytes of [p, end) one at a time; the byte at end, if any, is looked at for a CR LF
// split across the two. Returns end.
const char* TallyScalar(const char* p, const char* end, const char* textEnd, BreakTally& tally)
{
    for (; p != end; ++p) {
        if (*p == '\n') {
            ++tally.lf;
        } else if (*p == '\r') {
            ++tally.cr;
            tally.crlf += p + 1 != textEnd && p[1] == '\n';
        }
    }
    return p;
}

#if defined(__SSE2__)
BlockMasks ScanBlockSse2(const char* p)
{
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    BlockMasks masks{0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        masks.lf |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lfByte))))
                    << (16 * i);
        masks.cr |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crByte))))
                    << (16 * i);
    }
    return masks;
}

// The sum of the 16 byte counters of counts.
std::uint64_t SumBytes(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

// Tallies whole 16-byte blocks from p while one byte beyond the block exists (for "CR followed by
// LF"); returns where it stopped. Byte counters overflow after 255 blocks.
const char* TallySse2(const char* p, const char* textEnd, BreakTally& tally)
{
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    while (textEnd - p > 16) {
        const std::size_t blocks =
            std::min<std::size_t>(static_cast<std::size_t>(textEnd - p - 1) / 16, 255);
        __m128i lfCounts = _mm_setzero_si128();
        __m128i crCounts = _mm_setzero_si128();
        __m128i crlfCounts = _mm_setzero_si128();
        for (std::size_t i = 0; i < blocks; ++i, p += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(here, crByte);
            lfCounts = _mm_sub_epi8(lfCounts, _mm_cmpeq_epi8(here, lfByte));
            crCounts = _mm_sub_epi8(crCounts, isCr);
            crlfCounts =
                _mm_sub_epi8(crlfCounts, _mm_and_si128(isCr, _mm_cmpeq_epi8(after, lfByte)));
        }
        tally.lf += SumBytes(lfCounts);
        tally.cr += SumBytes(crCounts);
        tally.crlf += SumBytes(crlfCounts);
    }
    return p;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TORVANE_HAS_AVX2_PATH 1
// Chosen at run time (the build stays portable): compiled for AVX2 alone.
__attribute__((target("avx2"))) BlockMasks ScanBlockAvx2(const char* p)
{
    const __m256i lfByte = _mm256_set1_epi8('\n');
    const __m256i crByte = _mm256_set1_epi8('\r');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto bits = [](int mask) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(mask));
    };
    return {bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lfByte))) |
                bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lfByte))) << 32,
            bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, crByte))) |
                bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, crByte))) << 32};
}

__attribute__((target("avx2"))) std::uint64_t SumBytesAvx2(__m256i counts)
{
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// As TallySse2, 64 bytes at a time. The CR columns are compared further only in blocks that hold
// a CR, so that a text with LF breaks costs little more than a count of its LFs. Byte counters
// take up to two bytes a block, so they overflow after 127 blocks.
__attribute__((target("avx2"))) const char* TallyAvx2(const char* p, const char* textEnd,
                                                      BreakTally& tally)
{
    const __m256i lfByte = _mm256_set1_epi8('\n');
    const __m256i crByte = _mm256_set1_epi8('\r');
    while (textEnd - p > 64) {
        const std::size_t blocks =
            std::min<std::size_t>(static_cast<std::size_t>(textEnd - p - 1) / 64, 127);
        __m256i lfCounts = _mm256_setzero_si256();
        __m256i crCounts = _mm256_setzero_si256();
        __m256i crlfCounts = _mm256_setzero_si256();
        for (std::size_t i = 0; i < blocks; ++i, p += 64) {
            const __m256i low = Load32(p);
            const __m256i high = Load32(p + 32);
            lfCounts = _mm256_sub_epi8(lfCounts, _mm256_add_epi8(_mm256_cmpeq_epi8(low, lfByte),
                                                                 _mm256_cmpeq_epi8(high, lfByte)));
            const __m256i crLow = _mm256_cmpeq_epi8(low, crByte);
            const __m256i crHigh = _mm256_cmpeq_epi8(high, crByte);
            const __m256i anyCr = _mm256_or_si256(crLow, crHigh);
            if (_mm256_testz_si256(anyCr, anyCr))
                continue;
            crCounts = _mm256_sub_epi8(crCounts, _mm256_add_epi8(crLow, crHigh));
            const __m256i lfAfterLow = _mm256_cmpeq_epi8(Load32(p + 1), lfByte);
            const __m256i lfAfterHigh = _mm256_cmpeq_epi8(Load32(p + 33), lfByte);
            crlfCounts =
                _mm256_sub_epi8(crlfCounts, _mm256_add_epi8(_mm256_and_si256(crLow, lfAfterLow),
                                                            _mm256_and_si256(crHigh, lfAfterHigh)));
        }
        tally.lf += SumBytesAvx2(lfCounts);
        tally.cr += SumBytesAvx2(crCounts);
        tally.crlf += SumBytesAvx2(crlfCounts);
    }
    return p;
}
#endif

// CountLines in one pass that stays as fast for CR LF and lone CR as for LF: a line ends at every
// LF and at every CR that no LF follows, and a last line without a break counts too.
struct LineCount
{
    std::uint64_t lines = 0;
    // False only when the text has no CR at all: then every line ends at an LF or at the end.
    bool hasCr = true;
};

LineCount CountLinesQuickly(std::string_view text, StreamVectorPath path)
{
    if (text.empty())
        return {0, false};
    const char* p = text.data();
    const char* const end = p + text.size();
    BreakTally tally;
    switch (path) {
    case StreamVectorPath::Scalar:
        break;
    case StreamVectorPath::Sse2:
#if defined(__SSE2__)
        p = TallySse2(p, end, tally);
#endif
        break;
    case StreamVectorPath::Avx2:
#if defined(TORVANE_HAS_AVX2_PATH)
        p = TallyAvx2(p, end, tally);
#endif
        break;
    }
    TallyScalar(p, end, end, tally);
    const char last = text.back();
    return {tally.lf + tally.cr - tally.crlf + (last == '\n' || last == '\r' ? 0 : 1),
            tally.cr != 0};
}

// Finds where the lines of a text end, from front to back, a 64-byte block at a time: a block is
// scanned once into a bit mask of the bytes that end a line (every LF, and every CR that no LF
// follows; a CR LF ends at its LF), and every line within it costs only a look at that mask.
template <BlockMasks (*Scan)(const char*)> class LineEnds
{
public:
    LineEnds(const char* begin, const char* end)
        : begin_(begin), end_(end), size_(static_cast<std::size_t>(end - begin))
    {}

    // The byte that ends the next line, or the end of the text when no byte does.
    const char* next()
    {
        while (mask_ == 0) {
            if (offset_ >= size_)
                return end_;
            load();
        }
        const char* const at = begin_ + (offset_ - 64) + std::countr_zero(mask_);
        mask_ &= mask_ - 1;
        return at;
    }

private:
    // Scans the block at offset_ and moves offset_ past it.
    void load()
    {
        const char* p = begin_ + offset_;
        const std::size_t left = size_ - offset_;
        BlockMasks masks;
        if (left >= 64) {
            masks = Scan(p);
        } else {
            // The last, short block: padded with bytes that end no line.
            char tail[64];
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, left);
            masks = Scan(tail);
        }
        std::uint64_t mask = masks.lf;
        if (masks.cr != 0) {
            // A CR ends its line only when no LF follows it, in this block or at the next one's
            // first byte.
            const std::uint64_t lfNext = left > 64 && p[64] == '\n' ? 1 : 0;
            mask |= masks.cr & ~((masks.lf >> 1) | (lfNext << 63));
        }
        mask_ = mask;
        offset_ += 64;
    }

    const char* begin_;
    const char* end_;
    std::size_t size_;
    std::size_t offset_ = 0; // of the block after the one in mask_
    std::uint64_t mask_ = 0;
};

// Sixteen bytes in one vector register (or, without vectors, in what the compiler makes of them):
// added element by element, so adding 1 to one byte never carries into the next.
using Bytes16 = char __attribute__((vector_size(16)));

// The head of the next numbered line (prefix, number, suffix), kept in a register when it fits
// into 16 bytes: the pass then writes it with one store and counts it up with one addition,
// without the numberer. (The numberer counts up in a string: reading the head back for every line
// waits for the byte just stored, and its count lives in memory.)
struct HeldHead
{
    Bytes16 bytes = {};
    Bytes16 step = {}; // 1 at the last digit
    std::size_t size = 0;
    char lastDigit = 0;
    // False when the head has to be taken from the numberer, through numberer.head().
    bool held = false;
};

// Holds the head in text[0, size), whose number ends suffixSize bytes before its end.
HeldHead HoldHead(const char* text, std::size_t size, std::size_t suffixSize)
{
    HeldHead head;
    head.size = size;
    if (size > 16 || size <= suffixSize)
        return head;
    char padded[16] = {};
    std::memcpy(padded, text, size);
    std::memcpy(&head.bytes, padded, 16);
    const std::size_t last = size - suffixSize - 1;
    head.lastDigit = padded[last];
    head.held = head.lastDigit >= '0' && head.lastDigit <= '9';
    head.step[last] = 1;
    return head;
}

// Counts a held head up when its last digit is 9, as the numberer does: the nines become zeros
// and the digit before them counts up, or a padding space becomes a 1, or the number grows by a
// leading 1. fieldBegin: where the (padded) number starts. The result is not held when the grown
// head no longer fits.
HeldHead CarryHeldHead(const HeldHead& head, std::size_t fieldBegin, std::size_t suffixSize)
{
    char bytes[17] = {};
    std::memcpy(bytes, &head.bytes, 16);
    std::size_t size = head.size;
    std::size_t i = size - suffixSize; // one past the last digit
    while (i > fieldBegin && bytes[i - 1] == '9')
        bytes[--i] = '0';
    if (i > fieldBegin) {
        char& before = bytes[i - 1];
        before = before == ' ' ? '1' : static_cast<char>(before + 1);
    } else {
        std::memmove(bytes + fieldBegin + 1, bytes + fieldBegin, size - fieldBegin);
        bytes[fieldBegin] = '1';
        ++size;
    }
    return HoldHead(bytes, size, suffixSize);
}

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
    HeldHead head = HoldHead(numberer.head().data(), numberer.head().size(), suffixSize);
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
            ++head.lastDigit;
            head.bytes += head.step;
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
__attribute__((target("avx2"), flatten)) NumberingResult
NumberLinesAvx2(std::string_view text, LineNumberer& numberer, const NumberingOptions& options,
                bool lfOnly, std::string_view eol, ChunkWriter& out)
{
    return NumberLinesBy<ScanBlockAvx2>(text, numberer, options, lfOnly, eol, out);
}
#endif

bool ProcessorHasAvx2()
{
#if defined(TORVANE_HAS_AVX2_PATH)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

StreamVectorPath BestPath()
{
    if (ProcessorHasAvx2())
        return StreamVectorPath::Avx2;
#if defined(__SSE2__)
    return StreamVectorPath::Sse2;
#else
    return StreamVectorPath::Scalar;
#endif
}

std::atomic<StreamVectorPath>& ChosenPath()
{
    static std::atomic<StreamVectorPath> chosen{BestPath()};
    return chosen;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

} // namespace

StreamNumberingOutcome NumberTextToSink(std::string_view text, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    const StreamVectorPath path = ChosenPath().load(std::memory_order_relaxed);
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
#if defined(__SSE2__)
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

bool StreamVectorPathAvailable(StreamVectorPath path)
{
    switch (path) {
    case StreamVectorPath::Scalar:
        return true;
    case StreamVectorPath::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case StreamVectorPath::Avx2:
        return ProcessorHasAvx2();
    }
    return false;
}

StreamVectorPath BestStreamVectorPath()
{
    return BestPath();
}

bool UseStreamVectorPath(StreamVectorPath path)
{
    if (!StreamVectorPathAvailable(path))
        return false;
    ChosenPath().store(path, std::memory_order_relaxed);
    return true;
}

StreamNumberingOutcome NumberFileToSink(std::string_view bytes, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize)
{
    // Every byte-order mark starts with one of these bytes. Without one, a prefix and suffix of
    // ASCII give the same bytes whether the file is UTF-8 or Windows-1251, so the validation of
    // the whole file that tells the two apart can be left out.
    const bool mayHaveMark =
        !bytes.empty() && (bytes[0] == '\xEF' || bytes[0] == '\xFE' || bytes[0] == '\xFF');
    if (!mayHaveMark && IsAscii(options.prefix) && IsAscii(options.suffix))
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);

    const TextEncoding encoding = DetectEncoding(bytes);
    switch (encoding) {
    case TextEncoding::Utf8:
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);
    case TextEncoding::Utf8Bom: {
        // The mark belongs to the file, not to its first line: it stays in front of the number.
        bytes.remove_prefix(std::min(bytes.size(), kUtf8Bom.size()));
        if (!sink.write(kUtf8Bom)) {
            sink.finish();
            return {{}, false};
        }
        return NumberTextToSink(bytes, options, eol, sink, chunkSize);
    }
    case TextEncoding::Windows1251: {
        TextEncoding prefixEncoding = TextEncoding::Windows1251;
        TextEncoding suffixEncoding = TextEncoding::Windows1251;
        NumberingOptions local = options;
        local.prefix = EncodeText(options.prefix, prefixEncoding);
        local.suffix = EncodeText(options.suffix, suffixEncoding);
        if (prefixEncoding == TextEncoding::Windows1251 &&
            suffixEncoding == TextEncoding::Windows1251)
            return NumberTextToSink(bytes, local, eol, sink, chunkSize);
        const std::string text = DecodeText(bytes, TextEncoding::Windows1251);
        return NumberTextToSink(text, options, eol, sink, chunkSize);
    }
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        break;
    }

    // UTF-16: numbered as UTF-8 in memory, then encoded back whole.
    std::string numbered;
    StreamNumberingOutcome outcome;
    {
        const std::string text = DecodeText(bytes, encoding);
        numbered.reserve(text.size() + text.size() / 4);
        StringSink keep(numbered);
        outcome = NumberTextToSink(text, options, eol, keep);
    }
    TextEncoding outputEncoding = encoding;
    const std::string encoded = EncodeText(numbered, outputEncoding);
    numbered = std::string();
    const std::size_t part = std::max<std::size_t>(chunkSize, 1);
    for (std::string_view rest = encoded; !rest.empty() && outcome.written;
         rest.remove_prefix(std::min(rest.size(), part)))
        outcome.written = sink.write(rest.substr(0, part));
    // The encoded bytes must outlive the sink's last write.
    if (!sink.finish())
        outcome.written = false;
    return outcome;
}

} // namespace torvane
