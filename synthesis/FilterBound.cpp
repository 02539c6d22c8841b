#include "synthesis/FilterBound.h"

#include <cmath>
#include <limits>

namespace drum::blocks
{
namespace
{
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr double kLargestRadius = 0.999999;   // closer to the circle, the geometric sums lose their meaning
constexpr double kSmallestSine = 1.0e-3;      // poles this close to the real axis give no well-conditioned split
constexpr int kSummedSamples = 2048;          // of the impulse response, before its ringing is bounded
constexpr double kSumRounding = 1.0 + 1.0e-6; // covers the rounding of the summed samples and of their sum

// With silence coming in, the output of a transposed direct form II biquad follows
// y[k] = -a1 y[k-1] - a2 y[k-2] from y[0] = z1 and y[1] = z2 - a1 z1. With complex poles r e^(+-i theta) that
// is y[k] = r^k (A cos k theta + B sin k theta), whose size never exceeds r^k sqrt(A^2 + B^2).
struct Ringing
{
    double amplitude = kUnbounded; // sqrt(A^2 + B^2)
    double radius = 1.0;           // r
};

Ringing ringingOf (const Biquad& f, double z1, double z2) noexcept
{
    Ringing out;
    const double discriminant = f.a1 * f.a1 - 4.0 * f.a2;
    if (! (discriminant < 0.0) || ! (f.a2 > 0.0))
        return out;
    const double r = std::sqrt (f.a2);
    const double cosine = -f.a1 / (2.0 * r);
    const double sine = std::sqrt (-discriminant) / (2.0 * r);
    if (! (r < kLargestRadius) || ! (sine > kSmallestSine))
        return out;

    const double y0 = z1;
    const double y1 = z2 - f.a1 * z1;
    const double a = y0;
    const double b = (y1 / r - a * cosine) / sine;
    const double amplitude = std::sqrt (a * a + b * b);
    if (std::isfinite (amplitude))
    {
        out.amplitude = amplitude;
        out.radius = r;
    }
    return out;
}
} // namespace

double ringBound (const Biquad& filter) noexcept { return ringingOf (filter, filter.z1, filter.z2).amplitude; }

double gainBound (const Biquad& filter) noexcept
{
    // h[0] = b0; from the next sample on the impulse has left the state (b1 - a1 b0, b2 - a2 b0) and rings
    // from there, r^k sqrt(A^2 + B^2) at most, summing to that amplitude over (1 - r).
    const auto ringing = ringingOf (filter, filter.b1 - filter.a1 * filter.b0, filter.b2 - filter.a2 * filter.b0);
    if (! std::isfinite (ringing.amplitude))
        return kUnbounded;
    return std::abs (filter.b0) + ringing.amplitude / (1.0 - ringing.radius);
}

double impulseSum (const Biquad& filter) noexcept
{
    Biquad f = filter;
    f.z1 = f.z2 = 0.0;
    double sum = std::abs (f.process (1.0));
    for (int k = 1; k < kSummedSamples; ++k)
        sum += std::abs (f.process (0.0));
    const auto ringing = ringingOf (f, f.z1, f.z2);
    if (! std::isfinite (ringing.amplitude))
        return kUnbounded;
    return kSumRounding * sum + ringing.amplitude / (1.0 - ringing.radius);
}
} // namespace drum::blocks
