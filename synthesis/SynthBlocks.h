#pragma once
#include "platform/simd/InstructionSet.h"
#include "synthesis/Biquad.h"
#include "synthesis/DrumMath.h"
#include "synthesis/WalkSeries.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <array>
#include <vector>

// The building blocks the offline drum models share. Every model creates its own generators and
// filters for one render, so nothing here holds state between renders.
namespace drum::blocks
{
// The fixed rate of every offline drum render.
constexpr double kRate = 48000.0;

// The classic and rich models always render 2.5 s; finishing trims the silent tail.
constexpr size_t kModelLength = 120000;

// A seeded 32-bit Mersenne Twister (the standard MT19937 sequence) with the draws the drum models use.
// The order of draws is part of the sound: the same seed always renders the same samples. The state is
// refreshed 624 words at a time in loops the compiler can run several words wide, and wider still where
// the instruction set it is handed allows (the same words either way). The set has no default: a render
// hands its generators the set it chose, so none of them quietly refills narrower than the rest.
class Random
{
public:
    Random (uint32_t seed, simd::InstructionSet lanes) noexcept;

    // The set it was handed, for generators made from this one's draws.
    simd::InstructionSet lanes() const noexcept
    {
        return wide ? simd::InstructionSet::avx2 : simd::InstructionSet::baseline;
    }

    // Uniform in [0, 1) from two consecutive raw outputs, the first as the low word.
    double uniform() noexcept
    {
        const double low = static_cast<double> (next());
        const double high = static_cast<double> (next());
        const double u = (low + high * 4294967296.0) * 5.421010862427522170e-20; // 2^32, 2^-64

        // The sum is rounded to double precision and can round up to 2^64; the draw stays below 1 so
        // that models taking logarithms of 1 - u never see 0.
        return u < 1.0 ? u : 0.99999999999999989; // the largest double below 1
    }

    // Uniform in [-1, 1).
    double bipolar() noexcept { return 2.0 * uniform() - 1.0; }

    // The next raw 32-bit output.
    uint32_t next() noexcept
    {
        if (index == kWords)
            refill();
        return out[index++];
    }

private:
    static constexpr size_t kWords = 624;
    void refill() noexcept;

    std::array<uint32_t, kWords> state;
    std::array<uint32_t, kWords> out;
    size_t index = kWords;
    bool wide = false;
};

// A recipe "seed" value rounded to the nearest integer, halves away from zero, as a 32-bit int; values
// beyond the int range (only ever set by code) wrap as the integer arithmetic does.
int32_t seedNumber (double seedValue) noexcept;

// The seed of one generator: the seed number scrambled by the golden-ratio multiplier and mixed with
// the generator's own constant, or the generator's fixed default when the seed number is 0.
uint32_t generatorSeed (double seedValue, uint32_t constant, uint32_t fallback) noexcept;

// The scrambled seed number: seed number x 0x9E3779B1 modulo 2^32.
uint32_t scrambledSeed (int32_t seedNumber) noexcept;

// Sets a cookbook filter at 48 kHz. Frequencies below 10 Hz count as 10 Hz and above 21600 Hz as
// 21600 Hz, judged on their single-precision value. The divisor is 2 x Q.
void setFilter (Biquad& filter, BiquadShape shape, double frequency, double divisor) noexcept;

// Rounds to the nearest whole number, halves away from zero: std::round without the library call.
inline double roundHalfAway (double x) noexcept
{
    constexpr double kTwoToThe52 = 4503599627370496.0;
    const double a = std::abs (x);
    if (! (a < kTwoToThe52))
        return x;                               // already whole, or not a number
    double r = (a + kTwoToThe52) - kTwoToThe52; // nearest, ties to even
    if (a - r == 0.5)
        r += 1.0; // a tie that went down to an even number
    return std::copysign (r, x);
}

// Normalised drive: full scale stays at full scale, small signals rise by k / tanh(k).
double drive (double x, double k) noexcept;

// The same drive with its gain fixed, for use once per sample: tanh(k) is taken once.
struct Drive
{
    explicit Drive (double gain) noexcept : k (gain), norm (std::tanh (gain)) {}

    double operator() (double x) const noexcept { return math::tanh (k * x) / norm; }

    double k;
    double norm;
};

// Sample-and-hold with coarse quantisation. Inactive for a grit value of 0 or less; both channels of a
// stereo sound are refreshed at the same sample indices.
struct Grit
{
    explicit Grit (double gritValue) noexcept;

    bool active = false;
    long period = 1;
    double quantum = 1.0;
    double held[2] = { 0.0, 0.0 };

    // The value that replaces sample `index` of `channel` (0 or 1).
    double process (int channel, long index, double x) noexcept
    {
        if (! active)
            return x;
        if (isHoldStart (channel, index))
            held[channel] = roundHalfAway (x * quantum) / quantum;
        return held[channel];
    }

private:
    // index % period == 0, counted along when the indices of a channel come one after another.
    bool isHoldStart (int channel, long index) noexcept
    {
        auto& c = count[channel];
        if (index == lastIndex[channel] + 1)
            c = c + 1 == period ? 0 : c + 1;
        else
            c = index % period;
        lastIndex[channel] = index;
        return c == 0;
    }

    long lastIndex[2] = { -2, -2 };
    long count[2] = { 0, 0 };
};

// Grit over whole rendered channels (R empty for a mono sound), from sample 0 with held values at 0.
void applyGrit (std::vector<double>& L, std::vector<double>& R, double gritValue) noexcept;

// The time constant of a decay that falls by 60 dB in `decayMs`, never below `floorSeconds`.
double decayTau (double decayMs, double floorSeconds = 0.0001) noexcept;

// A decay with an adjustable curve: shape 0 falls fast and lingers, shape 1 holds and then drops; every
// shape reaches -60 dB at the given time.
struct ShapedDecay
{
    ShapedDecay (double decayMs, double shape, double floorSeconds = 0.0001) noexcept;

    double power;
    double tau;

    double at (double seconds) const noexcept { return std::exp (-std::pow (seconds / tau, power)); }
};

// A shaped decay walked along t = n / 48000 from `start`, one sample at a time: exact (the power and
// the exponential themselves) every 32nd sample, in the first 1024 samples after the start where the
// curve bends fastest, and whenever n does not follow the last call; in between, the power and the
// exponential are carried over from the sample before by short series in the small relative step of
// (t - start), which keeps them within rounding of the exact values.
class ShapedWalk
{
public:
    ShapedWalk (const ShapedDecay& shape, double startSeconds) noexcept;

    // The decay at sample n, whose time t = n / 48000 is at or after the start.
    double at (size_t n, double t) noexcept;

private:
    double power, tau, start;
    double x = 0.0, u = 0.0, value = 1.0;
    size_t following = 0;
    bool silent = false; // exp(-u) has reached 0 and stays there
};

inline double ShapedWalk::at (size_t n, double t) noexcept
{
    const double next = (t - start) / tau;
    const double y = (next - x) / x;
    const bool walkOn = n == following && (n & walk::kAnchorMask) != 0 && y > 0.0 && y <= walk::kLargestStep;
    following = n + 1;
    x = next;
    if (silent)
        return 0.0;

    if (! walkOn)
    {
        u = std::pow (x, power);
        value = std::exp (-u);
    }
    else
    {
        const double du = u * walk::growth (y, power);
        u += du;
        if (du < walk::kSmallExponent)
            value *= walk::fall (du);
        else
            value *= std::exp (-du);
    }
    if (u > walk::kExpUnderflow)
    {
        silent = true;
        value = 0.0;
    }
    return value;
}

// exp(-(t - start) / tau) at t = n / 48000, for a model that walks n up one sample at a time: the
// exponential itself every 32nd sample (and whenever n does not follow the last call), one product
// with the per-sample factor in between. The values stay within a few units in the last place of the
// exponential at a fraction of its cost.
class Decay
{
public:
    Decay() = default;
    Decay (double tauSeconds, double startSeconds = 0.0) noexcept;

    double at (size_t n) noexcept
    {
        if (n == following && (n & kAnchorMask) != 0)
            value *= step;
        else
            value = std::exp (-(static_cast<double> (n) / kRate - start) / tau);
        following = n + 1;
        return value;
    }

private:
    static constexpr size_t kAnchorMask = 31;
    double tau = 1.0;
    double start = 0.0;
    double step = 1.0;
    double value = 1.0;
    size_t following = 0;
};

// A linear fade-in over `rampSeconds` (above 0): min (1, seconds / rampSeconds). Once the ramp is over
// the quotient is at least 1 (division rounds monotonically), so the division is left out there.
inline double fadeIn (double seconds, double rampSeconds) noexcept
{
    return seconds >= rampSeconds ? 1.0 : std::min (1.0, seconds / rampSeconds);
}
} // namespace drum::blocks
