/*
 * Turns a frequency and a divisor into the five coefficients of a second-order section, each
 * already divided by a0, so that stepping the filter needs no division. The general design takes
 * shape and rate from its caller, while the low-pass member limits its cutoff and then goes
 * through that same design with a fixed Q and rate.
 */
#include "synthesis/Biquad.h"

#include "synthesis/DrumMath.h"

#include <cmath>

namespace drum
{
namespace
{
using math::kTwoPi;

constexpr double kDrumRate = 48000.0;
constexpr double kLowestCutoff = 10.0;
// 21600 Hz, kept under half the rate: at 24000 Hz sin w is 0, so alpha vanishes and a2 becomes 1.
constexpr double kHighestCutoff = 0.45 * kDrumRate;
} // namespace

void designBiquad (BiquadSection<double>& f, BiquadShape shape, double frequency, double divisor, double rate) noexcept
{
    const double w = kTwoPi * frequency / rate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / divisor;
    const double a0 = 1.0 + alpha;

    switch (shape)
    {
        case BiquadShape::lowPass:
            f.b0 = (1.0 - cosW) / 2.0 / a0;
            // The b sum and 1 + a1 + a2 both come to 2 (1 - cosW) / a0, so a constant input passes
            // at gain 1.
            f.b1 = (1.0 - cosW) / a0;
            f.b2 = f.b0;
            break;
        case BiquadShape::highPass:
            f.b0 = (1.0 + cosW) / 2.0 / a0;
            f.b1 = -(1.0 + cosW) / a0;
            f.b2 = f.b0;
            break;
        case BiquadShape::bandPass:
            f.b0 = alpha / a0;
            f.b1 = 0.0;
            f.b2 = -alpha / a0;
            break;
    }

    f.a1 = -2.0 * cosW / a0;
    f.a2 = (1.0 - alpha) / a0;
}

void Biquad::lowPass (double cutoff, double, double) noexcept
{
    double f = cutoff;
    if (f < kLowestCutoff)
        f = kLowestCutoff;
    if (f > kHighestCutoff)
        f = kHighestCutoff;
    designBiquad (*this, BiquadShape::lowPass, f, kButterworthDivisor, kDrumRate);
}
} // namespace drum
