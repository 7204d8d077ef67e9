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
#include <immintrin.h>
#endif
