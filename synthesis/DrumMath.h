#pragma once
#include <cmath>
#include <cstdint>

// Faster forms of functions the drum models call on every sample, each within a few units in the last
// place of the library's result, so that a render changes by rounding only.
namespace drum::math
{
namespace detail
{
constexpr double kTwoOverPi = 0.6366197723675814;

// pi / 2 in three parts of 33 significant bits: their products with a whole number of quarter turns
// below 2^20 are exact, so the reduced angle keeps its full precision.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kLargestReduced = 1.0e6; // radians: under 2^20 quarter turns

// Adding and taking away 1.5 x 2^52 rounds to the nearest whole number (default rounding mode).
constexpr double kRoundingShift = 6755399441055744.0;

// Taylor coefficients of sin and cos on a quarter turn, where the first term left out is below half
// a unit in the last place.
constexpr double kS[] = { -1.0 / 6.0,        1.0 / 120.0,        -1.0 / 5040.0,         1.0 / 362880.0,
                          -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0 };
constexpr double kC[] = { 1.0 / 24.0,        -1.0 / 720.0,         1.0 / 40320.0,         -1.0 / 3628800.0,
                          1.0 / 479001600.0, -1.0 / 87178291200.0, 1.0 / 20922789888000.0 };

// tanh(a) = a P(a^2) / Q(a^2) below kTanhSplit: the eighth convergent of its continued fraction
// a / (1 + a^2 / (3 + a^2 / (5 + ...))), whose integer coefficients are exact in double precision.
constexpr double kTanhSplit = 0.55;
constexpr double kTanhP[] = { 34459425.0, 4729725.0, 135135.0, 990.0, 1.0 };
constexpr double kTanhQ[] = { 34459425.0, 16216200.0, 945945.0, 13860.0, 45.0 };
} // namespace detail

// A full turn in radians, 2 pi, as the drum models' oscillators and filter designs count phase.
constexpr double kTwoPi = 6.283185307179586;

// sin(x): the angle reduced to a quarter turn and both polynomials evaluated in short independent
// chains, so that several sines in a row overlap in the processor. Angles beyond a million radians,
// which no 2.5 s render reaches, go to the library.
inline double sine (double x) noexcept
{
    using namespace detail;
    if (! (std::abs (x) < kLargestReduced))
        return std::sin (x);

    const double k = (x * kTwoOverPi + kRoundingShift) - kRoundingShift;
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const double z = r * r, z2 = z * z, z4 = z2 * z2;
    const double ps = (kS[0] + kS[1] * z) + z2 * (kS[2] + kS[3] * z) + z4 * ((kS[4] + kS[5] * z) + z2 * kS[6]);
    const double pc = (kC[0] + kC[1] * z) + z2 * (kC[2] + kC[3] * z) + z4 * ((kC[4] + kC[5] * z) + z2 * kC[6]);
    const double sinR = r + r * (z * ps);
    const double cosR = 1.0 - 0.5 * z + z * (z * pc);

    const auto quarter = static_cast<int64_t> (k) & 3;
    const double v = (quarter & 1) != 0 ? cosR : sinR;
    return (quarter & 2) != 0 ? -v : v;
}

// tanh(x): a rational function near 0, 1 - 2 / (exp(2 |x|) + 1) further out.
inline double tanh (double x) noexcept
{
    using namespace detail;
    const double a = std::abs (x);
    double y;
    if (a < kTanhSplit)
    {
        const double z = a * a;
        const double p = kTanhP[0] + z * (kTanhP[1] + z * (kTanhP[2] + z * (kTanhP[3] + z * kTanhP[4])));
        const double q = kTanhQ[0] + z * (kTanhQ[1] + z * (kTanhQ[2] + z * (kTanhQ[3] + z * kTanhQ[4])));
        y = a * p / q;
    }
    else
    {
        y = 1.0 - 2.0 / (std::exp (2.0 * a) + 1.0);
    }
    return x < 0.0 ? -y : y;
}
} // namespace drum::math
