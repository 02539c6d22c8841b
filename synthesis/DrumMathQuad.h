#pragma once
#include "platform/CpuFeatures.h"
#include "synthesis/DrumMath.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

// Four doubles side by side, for processors with AVX2, and sine() on all four at once: step for step
// the operations of sine() and sinePair(), with no fused multiply-add, so each lane gives the same bits.
// Code that uses these carries the avx2 target itself and runs only where cpuHasAvx2() says so.
namespace drum::math
{
using Double4 = double __attribute__ ((vector_size (32)));

__attribute__ ((target ("avx2"), always_inline)) inline Double4 loadQuad (const double* p) noexcept
{
    Double4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

__attribute__ ((target ("avx2"), always_inline)) inline void storeQuad (double* p, Double4 v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

// sine() on four lanes; the quarter turns come from the low bits of the shifted sum as in sinePair().
__attribute__ ((target ("avx2"), always_inline)) inline Double4 sineQuad (Double4 x) noexcept
{
    using namespace detail;
    const Double4 shifted = x * kTwoOverPi + kRoundingShift;
    const Double4 k = shifted - kRoundingShift;
    const Double4 r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const Double4 z = r * r, z2 = z * z, z4 = z2 * z2;
    const Double4 ps = (kS[0] + kS[1] * z) + z2 * (kS[2] + kS[3] * z) + z4 * ((kS[4] + kS[5] * z) + z2 * kS[6]);
    const Double4 pc = (kC[0] + kC[1] * z) + z2 * (kC[2] + kC[3] * z) + z4 * ((kC[4] + kC[5] * z) + z2 * kC[6]);
    const Double4 sinR = r + r * (z * ps);
    const Double4 cosR = (1.0 - 0.5 * z) + z * (z * pc);

    const __m256i quarter = _mm256_castpd_si256 ((__m256d) shifted);
    const __m256i odd = _mm256_sub_epi64 (_mm256_setzero_si256(), _mm256_and_si256 (quarter, _mm256_set1_epi64x (1)));
    __m256i bits = _mm256_or_si256 (_mm256_and_si256 (_mm256_castpd_si256 ((__m256d) cosR), odd),
                                    _mm256_andnot_si256 (odd, _mm256_castpd_si256 ((__m256d) sinR)));
    bits = _mm256_xor_si256 (bits, _mm256_slli_epi64 (_mm256_and_si256 (quarter, _mm256_set1_epi64x (2)), 62));
    Double4 v = (Double4) _mm256_castsi256_pd (bits);

    const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), (__m256d) x);
    if (_mm256_movemask_pd (_mm256_cmp_pd (magnitude, _mm256_set1_pd (kLargestReduced), _CMP_LT_OQ)) != 15)
        for (int lane = 0; lane < 4; ++lane)
            if (! (std::abs (x[lane]) < kLargestReduced))
                v[lane] = std::sin (x[lane]);
    return v;
}
} // namespace drum::math
