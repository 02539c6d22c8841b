/*
 * Turns a sound's values into the burst timing, envelopes and filters of the noise voice. The
 * schedule comes first, since the burst and tail envelopes take their start times from it; the
 * settings supply their time constants and decide whether the tail runs. For each sample the
 * envelopes give a total and its body part, which the filter chain uses to weigh direct noise
 * against low-passed tail noise. Calling at() moves an envelope's decay along, so samples must be
 * taken in order from 0.
 */
#include "synthesis/RichNoise.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace drum::rich
{
namespace
{
using blocks::Decay;
using blocks::generatorSeed;
using blocks::Random;
using blocks::setFilter;

constexpr uint32_t kLevelMix = 0x04D724C3u, kLevelDefault = 2005u;
constexpr double kRightSpreadSeconds = 0.0012;
constexpr double kLevelSpreadDb = 6.0;
constexpr double kPeakGainScale = 4.0;
constexpr float kTailOffFrom = 19999.0f; // a "tailTone" this high means no tail
constexpr double kShapedFloorSeconds = 0.00001;

double seconds (double milliseconds) noexcept { return milliseconds * 0.001; }

// The keys count from 1: peakKey (0, "Hz") gives "p1Hz".
std::string peakKey (int k, const char* suffix) { return "p" + std::to_string (k + 1) + suffix; }
} // namespace

BurstSchedule BurstSchedule::build (const SoundValues& values, Random& timing)
{
    BurstSchedule s;
    const double rounded = std::round (values["bursts"]);
    s.count = static_cast<int> (std::clamp (rounded, 1.0, 6.0));
    const double spacing = seconds (values["spacing"]);
    const double jitter = values["jitter"];

    // All spacing draws come before the right offsets; changing that order changes the sound for a
    // given seed. A spacing of 10 ms with jitter 0.4 gives gaps from 8 to 12 ms.
    if (rounded >= 2.0)
        for (int k = 1; k < s.count; ++k)
            s.left[static_cast<size_t> (k)] = s.left[static_cast<size_t> (k - 1)] +
                                              ((timing.uniform() - 0.5) * jitter + 1.0) * spacing;

    const double coreWidth = values["coreWidth"];
    for (int k = 0; k < s.count; ++k)
    {
        const auto i = static_cast<size_t> (k);
        // The first left start is 0, so a negative offset there is cut to 0.
        s.right[i] = std::max (0.0, s.left[i] + (2.0 * timing.uniform() - 1.0) * kRightSpreadSeconds * coreWidth);
    }

    s.levels.fill (1.0);
    if (rounded >= 2.0)
    {
        // A generator of its own keeps the level draws from shifting the timing draws.
        Random levelNoise (generatorSeed (values["seed"], kLevelMix, kLevelDefault), timing.lanes());
        const double rise = values["burstRise"];
        const double variation = values["burstVar"];
        const int m = s.count;
        for (int k = 0; k <= m - 2; ++k)
        {
            // The levels climb evenly in dB to the last burst: 4 bursts with a rise of 6 start at
            // -6, -4 and -2 dB, the last staying at 0. The divisor is at least 1 here.
            double db = -(m - 1 - k) * rise / (m - 1);
            if (variation > 0.0)
                db += (2.0 * levelNoise.uniform() - 1.0) * kLevelSpreadDb * variation;
            s.levels[static_cast<size_t> (k)] = std::pow (10.0, db / 20.0);
        }
    }
    return s;
}

NoiseSettings::NoiseSettings (const SoundValues& values)
        : tailOn (static_cast<float> (values["tailTone"]) < kTailOffFrom), noise (values["noise"]),
          attack (values["attack"]), attackTau (std::max (seconds (values["attackDec"]), 0.0001)),
          tailLevel (values["tailLevel"]), tailSwell (seconds (values["tailSwell"])),
          burstTau (std::max (seconds (values["burstDec"]), 0.0001)),
          body (values["noiseDecay"], values["noiseShape"], kShapedFloorSeconds)
{
    for (int k = 0; k < 4; ++k)
        peakGain[static_cast<size_t> (k)] = kPeakGainScale * values[peakKey (k, "Gain").c_str()];
}

BurstEnvelope::BurstEnvelope (const std::array<double, 6>& startTimes, const BurstSchedule& schedule,
                              const NoiseSettings& settings)
        : starts (startTimes), levels (schedule.levels), count (schedule.count),
          body (settings.body, startTimes[static_cast<size_t> (schedule.count - 1)])
{
    for (size_t k = 0; k < 6; ++k)
        bursts[k] = Decay (settings.burstTau, starts[k]);
}

BurstEnvelope::Value BurstEnvelope::at (size_t n, double t) noexcept
{
    Value e;
    const auto last = static_cast<size_t> (count - 1);
    double sum = 0.0;
    for (size_t k = 0; k < last; ++k)
    {
        // Skips rather than stops, because the right offsets can put a later burst ahead of an
        // earlier one.
        if (t < starts[k])
            continue;
        sum += levels[k] * bursts[k].at (n) * blocks::fadeIn (t - starts[k], kBurstRampSeconds);
    }

    if (t >= starts[last])
    {
        const double d = t - starts[last];
        e.body = body.at (n, t) * blocks::fadeIn (d, kBurstRampSeconds);
    }
    // The total includes the body, so the chain can subtract it to get the early bursts alone.
    e.value = sum + e.body;
    return e;
}

TailEnvelope::TailEnvelope (const BurstSchedule& schedule, const NoiseSettings& settings)
        : on (settings.tailOn), start (schedule.lastLeft()), fall (settings.burstTau, start)
{
}

// With a tail, the chain takes the body out of the direct noise; this short decay at the last
// start gives that burst its direct sound back.
double TailEnvelope::at (size_t n, double t) noexcept
{
    if (! on || t < start)
        return 0.0;
    return fall.at (n) * blocks::fadeIn (t - start, kBurstRampSeconds);
}

template <>
NoiseChain NoiseChain::make (const SoundValues& values, const NoiseSettings& settings)
{
    NoiseChain c;
    setFilter (c.highPass1, BiquadShape::highPass, values["noiseHP"], kButterworthDivisor);
    // Copying reuses the design, and no sample has run yet, so both sections start from the same
    // state.
    c.highPass2 = c.highPass1;
    c.lowPass1.lowPass (values["noiseLP"]);
    c.lowPass2 = c.lowPass1;
    for (int k = 0; k < 4; ++k)
        setFilter (c.peaks[static_cast<size_t> (k)], BiquadShape::bandPass, values[peakKey (k, "Hz").c_str()],
                   2.0 * values[peakKey (k, "Q").c_str()]);
    setFilter (c.attackBand, BiquadShape::bandPass, values["attackHz"], 2.0 * values["attackQ"]);
    if (settings.tailOn)
    {
        c.tail1.lowPass (values["tailTone"]);
        c.tail2 = c.tail1;
    }
    return c;
}
} // namespace drum::rich
