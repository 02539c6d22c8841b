#pragma once
#include "synthesis/BiquadSection.h"
#include "synthesis/SoundValues.h"
#include "synthesis/SynthBlocks.h"

#include <array>
#include <type_traits>

namespace drum::rich
{
// The burst train of the rich noise voice: one to six start times per channel (seconds) and a level per
// burst. The early bursts decay quickly; the last one starts the body.
struct BurstSchedule
{
    int count = 1;
    std::array<double, 6> left {};
    std::array<double, 6> right {};  // the left times, each moved by up to 1.2 ms x core width
    std::array<double, 6> levels {}; // the last burst's level is always 1

    // Draws the spacing and then the right offsets from `timing`, and the level variation from a
    // burst-level generator seeded from the seed value.
    static BurstSchedule build (const SoundValues& values, blocks::Random& timing);

    double lastLeft() const noexcept { return left[static_cast<size_t> (count - 1)]; }
};

// The noise voice's values, fixed for one render. Times in seconds.
struct NoiseSettings
{
    explicit NoiseSettings (const SoundValues& values);

    std::array<double, 4> peakGain {};
    bool tailOn = false;
    double noise = 0.0, attack = 0.0, attackTau = 0.0001, tailLevel = 0.0, tailSwell = 0.0;
    double burstTau = 0.0001;
    blocks::ShapedDecay body;
};

// How long each burst, the body and the tail take to ramp in.
constexpr double kBurstRampSeconds = 0.0002;

// The burst envelope of one channel: the early bursts, each ramping in over 0.2 ms and decaying with
// the burst time constant, plus the body from the last start on with its shaped decay.
class BurstEnvelope
{
public:
    BurstEnvelope (const std::array<double, 6>& starts, const BurstSchedule& schedule, const NoiseSettings& settings);

    struct Value
    {
        double value = 0.0;
        double body = 0.0;
    };

    // The envelope at sample n (t = n / 48000), for n = 0, 1, 2, ...
    Value at (size_t n, double t) noexcept;

private:
    std::array<double, 6> starts;
    std::array<double, 6> levels;
    int count;
    std::array<blocks::Decay, 6> bursts;
    blocks::ShapedWalk body;
};

// The tail's own envelope, from the left schedule's last start on: 0 before it and without a tail.
class TailEnvelope
{
public:
    TailEnvelope (const BurstSchedule& schedule, const NoiseSettings& settings);

    double at (size_t n, double t) noexcept;

private:
    bool on;
    double start;
    blocks::Decay fall;
};

// A channel's noise filters: a band of two high-passes and two low-passes, four resonant peaks, the
// attack band-pass that makes the click and the pair of tail low-passes. V is a double for one channel,
// or two lanes for both channels of a stereo sound stepped together: lane by lane the same sums, so
// each channel gets the same bits it would get alone.
template <typename V>
struct NoiseChainOf
{
    using Section = std::conditional_t<std::is_same_v<V, double>, Biquad, BiquadSection<V>>;

    NoiseChainOf() = default;

    // Both channels' chains side by side, lane 0 left.
    template <typename Single, typename = std::enable_if_t<! std::is_same_v<Single, V>>>
    NoiseChainOf (const NoiseChainOf<Single>& left, const NoiseChainOf<Single>& right) noexcept
            : highPass1 (Section::of (left.highPass1, right.highPass1)),
              highPass2 (Section::of (left.highPass2, right.highPass2)),
              lowPass1 (Section::of (left.lowPass1, right.lowPass1)),
              lowPass2 (Section::of (left.lowPass2, right.lowPass2)),
              peaks { Section::of (left.peaks[0], right.peaks[0]), Section::of (left.peaks[1], right.peaks[1]),
                      Section::of (left.peaks[2], right.peaks[2]), Section::of (left.peaks[3], right.peaks[3]) },
              attackBand (Section::of (left.attackBand, right.attackBand)),
              tail1 (Section::of (left.tail1, right.tail1)), tail2 (Section::of (left.tail2, right.tail2))
    {
    }

    // The chain every channel starts from, states at 0.
    static NoiseChainOf make (const SoundValues& values, const NoiseSettings& settings);

    // One sample of the noise voice for noise input x, burst envelope e and body b (0 without a tail);
    // `attackFall` is the click's decay in this sample, `tail` the tail envelope.
    V step (const NoiseSettings& s, V x, V e, V b, double t, double fade, double rattle, double tail, double lastStart,
            double attackFall) noexcept
    {
        V peakSum = V {};
        for (size_t k = 0; k < 4; ++k)
            if (s.peakGain[k] > 0.0)
                peakSum += s.peakGain[k] * peaks[k].process (x);

        const V band = highPass1.process (x);
        const V click = attackBand.process (x);
        return finishStep (s, band, peakSum, click, e, b, t, fade, rattle, tail, lastStart, attackFall);
    }

    // The rest of a step from the first high-pass's output, the peaks' sum and the click.
    [[gnu::always_inline]] inline V finishStep (const NoiseSettings& s, V band, V peakSum, V click, V e, V b, double t,
                                                double fade, double rattle, double tail, double lastStart,
                                                double attackFall) noexcept
    {
        const V shaped = lowPass2.process (lowPass1.process (highPass2.process (band))) + peakSum;

        V voice;
        if (s.tailOn)
        {
            const V tailSample = tail2.process (tail1.process (shaped));
            double swell = 1.0;
            if (s.tailSwell > 0.0 && t >= lastStart)
                swell = blocks::fadeIn (t - lastStart, s.tailSwell);
            voice = (shaped * (e - b + tail) + tailSample * b * s.tailLevel * swell * swell) * s.noise;
        }
        else
        {
            voice = shaped * s.noise * e;
        }

        return attackFall * 2.0 * s.attack * click * fade + voice * rattle;
    }

    Section highPass1, highPass2, lowPass1, lowPass2;
    std::array<Section, 4> peaks;
    Section attackBand, tail1, tail2;
};

using NoiseChain = NoiseChainOf<double>;
using NoiseChainPair = NoiseChainOf<simd::Double2>;

template <>
NoiseChain NoiseChain::make (const SoundValues& values, const NoiseSettings& settings);
} // namespace drum::rich
