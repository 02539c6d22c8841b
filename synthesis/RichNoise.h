#pragma once
#include "synthesis/SoundValues.h"
#include "synthesis/SynthBlocks.h"

#include <array>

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

// One channel's noise filters: a band of two high-passes and two low-passes, four resonant peaks, the
// attack band-pass that makes the click and the pair of tail low-passes.
struct NoiseChain
{
    // The chain every channel starts from, states at 0.
    static NoiseChain make (const SoundValues& values, const NoiseSettings& settings);

    // One sample of the noise voice for noise input x, burst envelope e and body b (0 without a tail);
    // `attackFall` is the click's decay in this sample, `tail` the tail envelope.
    double step (const NoiseSettings& settings, double x, double e, double b, double t, double fade, double rattle,
                 double tail, double lastStart, double attackFall) noexcept;

    Biquad highPass1, highPass2, lowPass1, lowPass2;
    std::array<Biquad, 4> peaks;
    Biquad attackBand, tail1, tail2;
};
} // namespace drum::rich
