#pragma once
#include "synthesis/DrumMathPair.h"

#include <emmintrin.h>

namespace drum::math
{
// blocks::roundHalfAway on both lanes, step for step its operations, so each lane gives its bits:
// the nearest whole number with ties to even from the 2^52 shift, a tie that went down raised by one,
// the sign put back; magnitudes from 2^52 on (already whole) and not-a-number pass as they are.
__attribute__ ((always_inline)) inline Double2 roundHalfAwayPair (Double2 x) noexcept
{
    constexpr double kTwoToThe52 = 4503599627370496.0;
    const __m128d sign = _mm_set1_pd (-0.0);
    const __m128d a = _mm_andnot_pd (sign, (__m128d) x);
    const __m128d shift = _mm_set1_pd (kTwoToThe52);
    __m128d r = _mm_sub_pd (_mm_add_pd (a, shift), shift);
    const __m128d tie = _mm_cmpeq_pd (_mm_sub_pd (a, r), _mm_set1_pd (0.5));
    r = _mm_add_pd (r, _mm_and_pd (tie, _mm_set1_pd (1.0)));
    const __m128d rounded = _mm_or_pd (r, _mm_and_pd (sign, (__m128d) x));
    const __m128d small = _mm_cmplt_pd (a, shift);   // false for not-a-number
    return (Double2) _mm_or_pd (_mm_and_pd (small, rounded), _mm_andnot_pd (small, (__m128d) x));
}
} // namespace drum::math
