#pragma once
#include "platform/simd/Lanes.h"
#include "synthesis/DrumMath.h"

#include <cmath>
#include <cstdint>

// The drum maths on lanes of doubles (two, or four in an AVX2 caller), step for step the operations
// of the single forms in DrumMath.h, so each lane gives the same bits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace drum::math
{
using simd::Double2;
using simd::Double4;

// sine() on every lane. The whole number of quarter turns is read from the low bits of the shifted
// sum, which hold k modulo 2^51 in two's complement, so its last two bits are those of k itself.
template <typename V>
[[gnu::always_inline]] inline V sineLanes (V x) noexcept
{
    using namespace detail;
    const V shifted = x * kTwoOverPi + kRoundingShift;
    const V k = shifted - kRoundingShift;
    const V r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const V z = r * r, z2 = z * z, z4 = z2 * z2;
    const V ps = (kS[0] + kS[1] * z) + z2 * (kS[2] + kS[3] * z) + z4 * ((kS[4] + kS[5] * z) + z2 * kS[6]);
    const V pc = (kC[0] + kC[1] * z) + z2 * (kC[2] + kC[3] * z) + z4 * ((kC[4] + kC[5] * z) + z2 * kC[6]);
    const V sinR = r + r * (z * ps);
    const V cosR = (1.0 - 0.5 * z) + z * (z * pc);

    // Lane selects by bit masks, so that the lanes never leave their registers; the sign is flipped
    // in the second half turn.
    const auto quarter = simd::bitsOf (shifted);
    const auto odd = -(quarter & 1);
    auto bits = (simd::bitsOf (cosR) & odd) | (~odd & simd::bitsOf (sinR));
    bits ^= (quarter & 2) << 62;
    V v = simd::fromBits<V> (bits);

    // Angles the reduction does not cover go to the library, as in sine().
    const V magnitude = simd::fromBits<V> (simd::bitsOf (x) & INT64_MAX);
    const auto reduced = magnitude < kLargestReduced;
    if (simd::laneBits (reduced) != simd::kAllLanes<decltype (reduced)>)
        for (int lane = 0; lane < simd::kLaneCount<V>; ++lane)
            if (! (std::abs (x[lane]) < kLargestReduced))
                v[lane] = std::sin (x[lane]);
    return v;
}
} // namespace drum::math
#pragma GCC diagnostic pop
