#pragma once
#include "synthesis/AudibleEnd.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/DrumSound.h"
#include "synthesis/SynthBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <vector>

namespace drum
{
// What the first-generation snare, clap and hat models share: their noise generators, the right
// channel's partly independent noise and the steps after the model (texture, grit, finishing).
struct NoisyFrame
{
    // The generators' refills, and those of the generators a model makes alongside them, run as wide as
    // `lanes` allows, with the same numbers.
    NoisyFrame (const Sound& sound, simd::InstructionSet lanes);

    // The right channel's noise for a left noise sample: the left one blended with noise C, so a core
    // width of 1 gives independent channels. Draws one number of noise C.
    double rightNoise (double left) noexcept { return left * (1.0 - coreWidth) + noiseC.bipolar() * sideGain; }

    bool stereo() const noexcept { return coreWidth > 0.0; }

    // The largest noise sample a channel filters: the left noise stays within +-1, the right one blends
    // it with noise C.
    double noisePeak (bool stereoSound) const noexcept
    {
        return stereoSound ? std::max (1.0, std::abs (1.0 - coreWidth) + std::abs (sideGain)) : 1.0;
    }

    simd::InstructionSet lanes; // the render's set, for the generators a model makes of its own
    double seedValue = 0.0;
    double coreWidth = 0.0;
    double sideGain = 0.0;
    blocks::Random noiseA; // the model's main noise
    blocks::Random noiseB; // the snare's click noise
    blocks::Random noiseC; // the right channel's own noise
};

// Samples per stage pass of the snare, clap and hat models.
constexpr size_t kNoisyBlock = 240;

// Where a noisy model stops, judged after each block: at the whole length, or, with an AudibleEnd, once
// a bound on every later model sample proves the finished tail over (the samples after stay 0).
class NoisyEnd
{
public:
    NoisyEnd (blocks::AudibleEnd* audibleEnd, size_t length) noexcept
            : audible (audibleEnd), whole (length), end (length)
    {
    }

    // Whether the model still makes the block that starts at sample `first`.
    bool makes (size_t first) const noexcept { return first < end; }

    // After the model has made samples [first, first + count) of L (and R when stereo): `modelBound (t)`
    // bounds every model sample from time t on.
    template <typename ModelBound>
    void made (const std::vector<double>& L, const std::vector<double>& R, size_t first, size_t count,
               ModelBound&& modelBound)
    {
        if (audible == nullptr || end < whole)
            return;
        audible->made (L, R, first, count);
        const size_t next = first + count;
        end = audible->endFrom (next, modelBound (static_cast<double> (next) / blocks::kRate));
    }

private:
    blocks::AudibleEnd* audible;
    size_t whole, end;
};

// One channel's stages over a block, made stage by stage: `beforeDrive (i)` runs the channel's noise
// filters for sample i and gives what the drive takes, then the drive, then the channel's output
// low-passes write `out`. Every stage keeps its own state and generators in sample order, so the samples
// are those of a sample-by-sample loop, while the short loops let the processor overlap samples. Always
// inlined: within the model's own loop the channel's filter states stay in registers, where a call
// would store them every sample.
template <typename Channel, typename BeforeDrive>
__attribute__ ((always_inline)) inline void channelStages (Channel& channel, BeforeDrive&& beforeDrive,
                                                           const blocks::Drive& shaper, double* out,
                                                           size_t count) noexcept
{
    double signal[kNoisyBlock];
    for (size_t i = 0; i < count; ++i)
        signal[i] = beforeDrive (i);
    for (size_t i = 0; i < count; ++i)
        signal[i] = shaper (signal[i]);
    for (size_t i = 0; i < count; ++i)
        out[i] = channel.afterDrive (signal[i]);
}

// Both channels' stages of a stereo sound over a block at once, lane 0 left and lane 1 right:
// `beforeDrive (i)` gives both channels' drive inputs for sample i, the drive takes each lane as
// channelStages does, and `pair.afterDrive` runs both output low-passes. Lane by lane the operations of
// channelStages, so each channel gets the samples it gets alone, with half the filter steps.
template <typename ChannelPair, typename BeforeDrive>
__attribute__ ((always_inline)) inline void channelStagesPair (ChannelPair& pair, BeforeDrive&& beforeDrive,
                                                               const blocks::Drive& shaper, double* outLeft,
                                                               double* outRight, size_t count) noexcept
{
    math::Double2 signal[kNoisyBlock];
    for (size_t i = 0; i < count; ++i)
        signal[i] = beforeDrive (i);
    for (size_t i = 0; i < count; ++i)
        signal[i] = math::Double2 { shaper (signal[i][0]), shaper (signal[i][1]) };
    for (size_t i = 0; i < count; ++i)
    {
        const math::Double2 y = pair.afterDrive (signal[i]);
        outLeft[i] = y[0];
        outRight[i] = y[1];
    }
}

// The most the channels' output low-passes (out1, then out2) give out from here on, each fed at most
// `drivenFor (rightChannel)`; the right channel counts only in a stereo sound.
template <typename Channel, typename DrivenFor>
double outputBound (const Channel& left, const Channel& right, bool stereo, DrivenFor&& drivenFor) noexcept
{
    double out = blocks::pairBound (left.out1, left.out2, drivenFor (false));
    if (stereo)
        out = std::max (out, blocks::pairBound (right.out1, right.out2, drivenFor (true)));
    return out;
}

// Renders a snare, clap, closed-hat or open-hat recipe of version 1 or lower: 2.5 s of the kind's model
// (stereo when "coreWidth" is above 0), then the texture, grit and finishing. Empty when it is silent.
// The sound must match its schema (drum::render checks).
juce::AudioBuffer<float> renderClassicNoisy (const Sound& sound);
} // namespace drum
