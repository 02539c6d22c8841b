#pragma once
#include "synthesis/DrumMathLanes.h"

namespace drum::math
{
// blocks::roundHalfAway on both lanes, step for step its operations, so each lane gives its bits:
// the nearest whole number with ties to even from the 2^52 shift, a tie that went down raised by one,
// the sign put back; magnitudes from 2^52 on (already whole) and not-a-number pass as they are.
[[gnu::always_inline]] inline Double2 roundHalfAwayPair (Double2 x) noexcept
{
    constexpr double kTwoToThe52 = 4503599627370496.0;
    const simd::Long2 sign = simd::bitsOf (simd::splat<Double2> (-0.0));
    const Double2 a = simd::fromBits<Double2> (simd::bitsOf (x) & ~sign);
    Double2 r = (a + kTwoToThe52) - kTwoToThe52;
    const simd::Long2 tie = (a - r) == 0.5;
    r = r + simd::where (tie, simd::splat<Double2> (1.0));
    const Double2 rounded = simd::fromBits<Double2> (simd::bitsOf (r) | (simd::bitsOf (x) & sign));
    const simd::Long2 small = a < kTwoToThe52; // false for not-a-number
    return simd::select (small, rounded, x);
}
} // namespace drum::math
