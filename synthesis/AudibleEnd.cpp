#include "synthesis/AudibleEnd.h"

#include "synthesis/FilterBound.h"
#include "synthesis/Finishing.h"
#include "synthesis/SynthBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drum::blocks
{
namespace
{
constexpr size_t kStride = 240; // the granularity of the texture bounds, a model block
} // namespace

AudibleEnd::AudibleEnd (TextureAhead& texture, double gritValue)
        : textureLeft (texture.leftSamples()), textureRight (texture.rightSamples()), ahead (texture),
          whole (texture.length())
{
    boundTexture (gritValue);
    ringing = texture.ringingBound();
}

void AudibleEnd::boundTexture (double gritValue)
{
    const Grit grit (gritValue);
    gritted = grit.active;
    period = grit.period;
    halfStep = 0.5 / grit.quantum;

    const size_t n = textureLeft.size();
    textureAfter.assign (n / kStride + 2, 0.0);
    double largest = 0.0;
    for (size_t block = (n + kStride - 1) / kStride; block-- > 0;)
    {
        const size_t first = block * kStride, last = std::min (n, first + kStride);
        for (size_t i = first; i < last; ++i)
            largest = std::max (largest, std::abs (textureLeft[i]));
        for (size_t i = first; i < std::min (last, textureRight.size()); ++i)
            largest = std::max (largest, std::abs (textureRight[i]));
        textureAfter[block] = largest;
    }
}

void AudibleEnd::made (const std::vector<double>& L, const std::vector<double>& R, size_t first, size_t count) noexcept
{
    // The finished peak is taken after texture and grit. Grit keeps only the samples at multiples of its
    // period, each moved by at most half a step; those samples give a peak no larger than the true one.
    ahead.makeUpTo (first + count);
    const bool stereo = ! R.empty() || ! textureRight.empty();
    const size_t step = gritted ? static_cast<size_t> (std::max (1L, period)) : 1;
    for (size_t n = (first + step - 1) / step * step; n < first + count; n += step)
    {
        double x = std::abs (L[n] + textureLeft[n]);
        if (stereo)
        {
            const double right = (R.empty() ? L[n] : R[n]) + (textureRight.empty() ? textureLeft[n] : textureRight[n]);
            x = std::max (x, std::abs (right));
        }
        peak = std::max (peak, gritted ? x - halfStep : x);
    }
}

size_t AudibleEnd::endFrom (size_t next, double modelBound) const noexcept
{
    const size_t block = next / kStride;
    if (next >= whole)
        return whole;

    const double texture = std::max (block < textureAfter.size() ? textureAfter[block] : 0.0, ringing);
    double bound = kRoundingRoom * (modelBound + texture);
    if (gritted)
        bound = bound < halfStep ? 0.0 : bound + halfStep;
    if (! (kRoundingRoom * bound < peak * kFinishTailShare))
        return whole;
    // The samples grit still holds from before `next`, and the tail finish keeps, are made in full.
    return std::min (whole, next + kFinishTailKept + kStride);
}

double decayBound (double t, double start, double tau, double power) noexcept
{
    if (! (tau > 0.0 && power > 0.0 && t >= start))
        return std::numeric_limits<double>::infinity();
    return kRoundingRoom * std::exp (-std::pow ((t - start) / tau, power));
}

double driveBound (const Drive& drive, double input) noexcept
{
    return kRoundingRoom * std::min (std::abs (drive.k) * input, 1.0) / std::abs (drive.norm);
}

double pairBound (const Biquad& first, const Biquad& second, double input) noexcept
{
    return pairBound (first, second, gainBound (first), gainBound (second), input);
}

double pairBound (const Biquad& first, const Biquad& second, double firstGain, double secondGain, double input) noexcept
{
    return kRoundingRoom * (ringBound (second) + secondGain * (ringBound (first) + firstGain * input));
}
} // namespace drum::blocks
