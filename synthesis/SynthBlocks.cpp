/*
 * Implements the parts of the shared building blocks that run once per render, per channel or per
 * refill, while the per-sample steps stay inline in the header. Recipe numbers are turned into
 * generator seeds, filter settings, hold lengths and time constants here, and the inline code then
 * works from those. Random fills its output block only when the last one is used up.
 */
#include "synthesis/SynthBlocks.h"

#include "platform/simd/InstructionSet.h"
#include "synthesis/RandomRefill.h"
#include "synthesis/RoundPair.h"

#include <algorithm>
#include <cmath>

namespace drum::blocks
{
namespace
{
constexpr uint32_t kGoldenRatioMultiplier = 0x9E3779B1u;

// The standard MT19937 seeding multiplier.
constexpr uint32_t kSeedMultiplier = 1812433253u;
constexpr float kLowestFilterHz = 10.0f;
constexpr float kHighestFilterHz = 21600.0f; // 0.45 x 48 kHz
constexpr double kSixtyDbInNepers = 6.91;    // ln(1000), rounded as the models use it
} // namespace

Random::Random (uint32_t seed, simd::InstructionSet lanes) noexcept : wide (simd::runsWide (lanes))
{
    // Only the state is seeded. The output block stays unfilled because index starts at kWords,
    // which makes the first next() call refill().
    state[0] = seed;
    for (uint32_t i = 1; i < kWords; ++i)
        state[i] = kSeedMultiplier * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
}

void Random::refill() noexcept
{
    // The wide form gives the same words.
    if (wide)
        refillTwisterWide (state, out);
    else
        refillTwister (state, out);
    index = 0;
}

int32_t seedNumber (double seedValue) noexcept
{
    const double rounded = std::round (seedValue);
    // The negated comparison also catches not-a-number. The bound lies below 2^63, so the 64-bit
    // cast further down stays defined.
    if (! (std::abs (rounded) < 9.0e18))
        return 0;
    // Going through unsigned keeps the low 32 bits: 4294967297 becomes 1.
    return static_cast<int32_t> (static_cast<uint32_t> (static_cast<int64_t> (rounded)));
}

uint32_t scrambledSeed (int32_t seedNumber) noexcept
{
    return static_cast<uint32_t> (seedNumber) * kGoldenRatioMultiplier;
}

uint32_t generatorSeed (double seedValue, uint32_t constant, uint32_t fallback) noexcept
{
    const int32_t s = seedNumber (seedValue);
    // The fallback is returned as it is, neither scrambled nor mixed with the constant.
    return s == 0 ? fallback : (scrambledSeed (s) ^ constant);
}

void setFilter (Biquad& filter, BiquadShape shape, double frequency, double divisor) noexcept
{
    // Only the comparison uses single precision: 9.9999999 rounds to 10 there, so it passes and
    // reaches the design unchanged.
    const auto single = static_cast<float> (frequency);
    if (single < kLowestFilterHz)
        frequency = kLowestFilterHz;
    else if (single > kHighestFilterHz)
        frequency = kHighestFilterHz;
    designBiquad (filter, shape, frequency, divisor, kRate);
}

// The gain must not be 0, since both tanh values would then be 0.
double drive (double x, double k) noexcept { return math::tanh (k * x) / std::tanh (k); }

Grit::Grit (double gritValue) noexcept
{
    active = gritValue > 0.0;
    if (! active)
        return;
    // A grit of 0.5 gives a period of 3 and a quantum of 2^10.5, about 1448; a grit of 1 gives 5
    // and 64, so samples land on multiples of 1/64.
    period = static_cast<long> (std::floor (4.0 * gritValue)) + 1;
    quantum = std::exp2 (15.0 - 9.0 * gritValue);
}

void applyGrit (std::vector<double>& L, std::vector<double>& R, double gritValue) noexcept
{
    Grit grit (gritValue);
    if (! grit.active)
        return;
    // Each hold starts at a multiple of the period and keeps its first sample, rounded, to the next one:
    // what Grit::process gives walking the samples in order from 0.
    const auto hold = [&grit] (std::vector<double>& x)
    {
        const auto period = static_cast<size_t> (grit.period);
        const double quantum = grit.quantum;
        const size_t size = x.size();
        double* p = x.data();
        if (period == 1)
        {
            // The lowest grit holds every sample for itself: only the rounding is left, two samples at a time.
            const math::Double2 q = simd::splat<simd::Double2> (quantum);
            size_t n = 0;
            for (; n + 2 <= size; n += 2)
                simd::store (p + n, math::roundHalfAwayPair (simd::load<simd::Double2> (p + n) * q) / q);
            // Takes the last sample of an odd length, which has no partner for a pair.
            for (; n < size; ++n)
                p[n] = roundHalfAway (p[n] * quantum) / quantum;
            return;
        }
        for (size_t first = 0; first < size; first += period)
        {
            const double held = roundHalfAway (p[first] * quantum) / quantum;
            // The last hold may be cut short: 8 samples with a period of 3 start holds at 0, 3 and
            // 6, and the last covers two samples.
            const size_t end = std::min (size, first + period);
            for (size_t n = first; n < end; ++n)
                p[n] = held;
        }
    };
    hold (L);
    // An empty R beside a filled L is a mono sound and is skipped.
    if (R.size() == L.size())
        hold (R);
}

// The largest index as `following` matches no real first sample, so a walk may begin anywhere and
// still starts from the exact exponential.
Decay::Decay (double tauSeconds, double startSeconds) noexcept
        : tau (tauSeconds), start (startSeconds), step (std::exp (-1.0 / (kRate * tauSeconds))),
          following (static_cast<size_t> (-1))
{
}

// The first at() must not count as a continuation: x is still 0 then, and the relative step
// divides by it.
ShapedWalk::ShapedWalk (const ShapedDecay& shape, double startSeconds) noexcept
        : power (shape.power), tau (shape.tau), start (startSeconds), following (static_cast<size_t> (-1))
{
}

double decayTau (double decayMs, double floorSeconds) noexcept
{
    return std::max (floorSeconds, decayMs * 0.001 / kSixtyDbInNepers);
}

// Shape 0 gives a power of 0.6 and shape 1 gives 2.5. Solving (T / tau)^power = 6.91 for tau gives
// the divisor, about 25 at shape 0 and 2.17 at shape 1. tau reads power, so power must stay
// declared before it.
ShapedDecay::ShapedDecay (double decayMs, double shape, double floorSeconds) noexcept
        : power (0.6 * std::pow (4.166666666666667, shape)),
          tau (std::max (floorSeconds, decayMs * 0.001 / std::pow (kSixtyDbInNepers, 1.0 / power)))
{
}


} // namespace drum::blocks
