#pragma once

// Internal to core: the kernels the streaming pass scans and counts a text's line breaks with,
// one per StreamVectorPath. The block scans are inline so that the pass compiled for a path takes
// them into its own loop.

#include "core/Simd.h"
#include "core/StreamNumbering.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace torvane {

// The bytes of a 64-byte block that are LF and that are CR. Bit i stands for byte i.
struct BlockMasks
{
    std::uint64_t lf;
    std::uint64_t cr;
};

inline BlockMasks ScanBlockScalar(const char* p)
{
    BlockMasks masks{0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.lf |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        masks.cr |= static_cast<std::uint64_t>(p[i] == '\r') << i;
    }
    return masks;
}

#if defined(TORVANE_HAS_SSE2)
inline BlockMasks ScanBlockSse2(const char* p)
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
#endif

#if defined(TORVANE_HAS_AVX2_PATH)
TORVANE_AVX2 inline BlockMasks ScanBlockAvx2(const char* p)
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
#endif

// Finds where the lines of a text end, from front to back, a 64-byte block at a time: a block is
// scanned once into a bit mask of the bytes that end a line, and every line within it costs only a
// look at that mask. Every LF ends a line; with kCrEnds, so does every CR that no LF follows (a
// CR LF ends at its LF), the vector form of FindLineBreak's rule.
template <BlockMasks (*Scan)(const char*), bool kCrEnds> class LineEnds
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
        if (kCrEnds && masks.cr != 0) {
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

// The line breaks of a stretch of text: every LF, every CR, and every CR with an LF right after.
struct BreakTally
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t crlf = 0;
};

// Tallies the breaks of text in one pass that is as fast for CR LF and lone CR as for LF.
// REQUIRES: StreamVectorPathAvailable(path).
BreakTally TallyBreaks(std::string_view text, StreamVectorPath path);

// What the pass needs to know of a text's breaks before it starts.
struct LineCount
{
    // As CountLines: a line ends at every LF and at every CR that no LF follows, and a last line
    // without a break counts too.
    std::uint64_t lines = 0;
    // False only when the text has no CR at all: then every line ends at an LF or at the end.
    bool hasCr = true;
};

// Counts with TallyBreaks. REQUIRES: StreamVectorPathAvailable(path).
LineCount CountLinesQuickly(std::string_view text, StreamVectorPath path);

} // namespace torvane
