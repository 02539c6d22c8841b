#pragma once
#include <cstddef>

// The short series a shaped decay is walked with from one sample to the next (blocks::ShapedWalk), on
// one value or on a pair of lanes (math::Double2): every lane takes the same operations in the same
// order, so a lane walked in a pair gets the bits of the same walk taken alone.
namespace drum::blocks::walk
{
constexpr size_t kAnchorMask = 31;            // the exact power and exponential every 32nd sample
constexpr double kLargestStep = 1.0 / 1024.0; // relative growth of (t - start) per sample
constexpr double kExpUnderflow = 746.0;       // exp(-u) is exactly 0 beyond this
constexpr double kSmallExponent = 0.05;       // below this the fall's series is within rounding

// The series take their higher terms times reciprocals rather than divided: those terms are far below
// the last place of the sums they join, so the product's rounding does not reach the result, and a
// division costs several times a product in this per-sample walk.
constexpr double kSixth = 1.0 / 6.0;

// (x_n / x_(n-1))^p - 1 = expm1 (p log1p (y)) for the relative step y of (t - start), both as series in
// their small arguments, summed in short independent chains (Estrin's scheme) so that the processor
// overlaps them.
template <typename T>
inline T growth (T y, double power) noexcept
{
    const T y2 = y * y;
    const T lg = y * ((1.0 - 0.5 * y) + y2 * ((1.0 / 3.0 - 0.25 * y) + y2 * (1.0 / 5.0 - y * kSixth)));
    const T g = power * lg;
    const T g2 = g * g;
    return g * ((1.0 + 0.5 * g) + g2 * ((1.0 / 6.0 + g * (1.0 / 24.0)) + g2 * (1.0 / 120.0 + g * (1.0 / 720.0))));
}

// exp(-du) for an exponent step du below kSmallExponent.
template <typename T>
inline T fall (T du) noexcept
{
    const T d2 = du * du, d4 = d2 * d2;
    return ((1.0 - du) + d2 * (0.5 - du * kSixth)) +
           d4 * ((1.0 / 24.0 - du * (1.0 / 120.0)) + d2 * (1.0 / 720.0 - du * (1.0 / 5040.0))) +
           d4 * d4 * (1.0 / 40320.0);
}
} // namespace drum::blocks::walk
