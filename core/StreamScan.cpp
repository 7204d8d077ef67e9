#include "core/StreamScan.h"

#include <algorithm>

namespace torvane {
namespace {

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

#if defined(TORVANE_HAS_SSE2)
// The sum of the 16 byte counters of counts.
std::uint64_t SumBytes(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    // Each of the two sums fits in 32 bits: at most 255 counted in each of 8 bytes.
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums))));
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

#if defined(TORVANE_HAS_AVX2_PATH)
TORVANE_AVX2 inline __m256i Load32(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// As TallySse2, 64 bytes at a time. The CR columns are compared further only in blocks that hold
// a CR, so that a text with LF breaks costs little more than a count of its LFs. Byte counters
// take up to two bytes a block, so they overflow after 127 blocks.
TORVANE_AVX2 const char* TallyAvx2(const char* p, const char* textEnd, BreakTally& tally)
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
        tally.lf += SumByteCountersAvx2(lfCounts);
        tally.cr += SumByteCountersAvx2(crCounts);
        tally.crlf += SumByteCountersAvx2(crlfCounts);
    }
    return p;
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

StreamVectorPath FastestPath()
{
    if (ProcessorHasAvx2())
        return StreamVectorPath::Avx2;
#if defined(TORVANE_HAS_SSE2)
    return StreamVectorPath::Sse2;
#else
    return StreamVectorPath::Scalar;
#endif
}

} // namespace

BreakTally TallyBreaks(std::string_view text, StreamVectorPath path)
{
    BreakTally tally;
    if (text.empty())
        return tally;
    const char* p = text.data();
    const char* const end = p + text.size();
    switch (path) {
    case StreamVectorPath::Scalar:
        break;
    case StreamVectorPath::Sse2:
#if defined(TORVANE_HAS_SSE2)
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
    return tally;
}

LineCount CountLinesQuickly(std::string_view text, StreamVectorPath path)
{
    if (text.empty())
        return {0, false};
    const BreakTally tally = TallyBreaks(text, path);
    const char last = text.back();
    return {tally.lf + tally.cr - tally.crlf + (last == '\n' || last == '\r' ? 0 : 1),
            tally.cr != 0};
}

bool StreamVectorPathAvailable(StreamVectorPath path)
{
    switch (path) {
    case StreamVectorPath::Scalar:
        return true;
    case StreamVectorPath::Sse2:
#if defined(TORVANE_HAS_SSE2)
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
    static const StreamVectorPath best = FastestPath();
    return best;
}

} // namespace torvane
