#pragma once
#include "synthesis/DrumMath.h"

#include <cmath>
#include <emmintrin.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Two doubles side by side (the SSE2 registers every x86-64 has) and the drum maths on both at once,
// step for step the operations of the single forms in DrumMath.h, so each lane gives the same bits.
namespace drum::math
{
using Double2 = double __attribute__ ((vector_size (16)));

inline Double2 loadPair (const double* p) noexcept
{
    Double2 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void storePair (double* p, Double2 v) noexcept { std::memcpy (p, &v, sizeof v); }

inline Double2 pairOf (double x) noexcept { return Double2 { x, x }; }

namespace detail
{
// The constants of sine() as pairs, so that each is one load (or a memory operand) rather than a
// load and a broadcast.
inline constexpr Double2 kSinePairs[7] { { kS[0], kS[0] }, { kS[1], kS[1] }, { kS[2], kS[2] }, { kS[3], kS[3] }, { kS[4], kS[4] }, { kS[5], kS[5] }, { kS[6], kS[6] } };
inline constexpr Double2 kCosinePairs[7] { { kC[0], kC[0] }, { kC[1], kC[1] }, { kC[2], kC[2] }, { kC[3], kC[3] }, { kC[4], kC[4] }, { kC[5], kC[5] }, { kC[6], kC[6] } };
inline constexpr Double2 kTwoOverPiPair { kTwoOverPi, kTwoOverPi };
inline constexpr Double2 kShiftPair { kRoundingShift, kRoundingShift };
inline constexpr Double2 kHalfPiPairs[3] { { kHalfPi1, kHalfPi1 }, { kHalfPi2, kHalfPi2 }, { kHalfPi3, kHalfPi3 } };
inline constexpr Double2 kOnePair { 1.0, 1.0 };
inline constexpr Double2 kHalfPair { 0.5, 0.5 };
} // namespace detail

// sine() on both lanes. The whole number of quarter turns is read from the low bits of the shifted
// sum, which hold k modulo 2^51 in two's complement, so its last two bits are those of k itself.
__attribute__ ((always_inline)) inline Double2 sinePair (Double2 x) noexcept
{
    using namespace detail;
    const auto& S = kSinePairs;
    const auto& C = kCosinePairs;
    const Double2 shifted = x * kTwoOverPiPair + kShiftPair;
    const Double2 k = shifted - kShiftPair;
    const Double2 r = ((x - k * kHalfPiPairs[0]) - k * kHalfPiPairs[1]) - k * kHalfPiPairs[2];
    const Double2 z = r * r, z2 = z * z, z4 = z2 * z2;
    const Double2 ps = (S[0] + S[1] * z) + z2 * (S[2] + S[3] * z) + z4 * ((S[4] + S[5] * z) + z2 * S[6]);
    const Double2 pc = (C[0] + C[1] * z) + z2 * (C[2] + C[3] * z) + z4 * ((C[4] + C[5] * z) + z2 * C[6]);
    const Double2 sinR = r + r * (z * ps);
    const Double2 cosR = kOnePair - kHalfPair * z + z * (z * pc);

    // Lane selects by bit masks (SSE2 has no 64-bit integer compare to lean on), in SSE2 intrinsics so
    // that the lanes never leave their registers.
    const __m128i quarter = _mm_castpd_si128 (shifted);
    const __m128i odd = _mm_sub_epi64 (_mm_setzero_si128(), _mm_and_si128 (quarter, _mm_set1_epi64x (1)));
    __m128i bits = _mm_or_si128 (_mm_and_si128 (_mm_castpd_si128 (cosR), odd), _mm_andnot_si128 (odd, _mm_castpd_si128 (sinR)));
    bits = _mm_xor_si128 (bits, _mm_slli_epi64 (_mm_and_si128 (quarter, _mm_set1_epi64x (2)), 62));   // sign flipped in the second half turn
    Double2 v = (Double2) _mm_castsi128_pd (bits);

    // Angles the reduction does not cover go to the library, as in sine().
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), (__m128d) x);
    if (_mm_movemask_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (kLargestReduced))) != 3)
        for (int lane = 0; lane < 2; ++lane)
            if (! (std::abs (x[lane]) < kLargestReduced))
                v[lane] = std::sin (x[lane]);
    return v;
}
} // namespace drum::math
