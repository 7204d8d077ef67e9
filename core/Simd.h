#pragma once

// Internal to core: which vector instructions the build may use, as intrinsics, so that every
// compiler that has them (MSVC included) builds the vector paths.
//   TORVANE_HAS_SSE2       SSE2 is there on every processor the build runs on.
//   TORVANE_HAS_AVX2_PATH  functions marked TORVANE_AVX2 are compiled for AVX2 and may be called
//                          once the processor is known to have it (chosen at run time, so that
//                          the build stays portable).

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TORVANE_HAS_SSE2 1
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TORVANE_HAS_AVX2_PATH 1
#define TORVANE_AVX2 __attribute__((target("avx2")))
#include <cstdint>
#include <immintrin.h>

namespace torvane {

// The sum of the 32 byte counters of counts.
TORVANE_AVX2 inline std::uint64_t SumByteCountersAvx2(__m256i counts)
{
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
}

} // namespace torvane
#endif
