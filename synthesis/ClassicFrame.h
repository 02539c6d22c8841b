#pragma once
#include "synthesis/AudibleEnd.h"
#include "synthesis/DrumSound.h"
#include "synthesis/SynthBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace drum
{
// What the first-generation snare, clap and hat models share: their noise generators, the right
// channel's partly independent noise and the steps after the model (texture, grit, finishing).
struct NoisyFrame
{
    explicit NoisyFrame (const Sound& sound);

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

    double seedValue = 0.0;
    double coreWidth = 0.0;
    double sideGain = 0.0;
    blocks::Random noiseA;   // the model's main noise
    blocks::Random noiseB;   // the snare's click noise
    blocks::Random noiseC;   // the right channel's own noise
};

// Renders a snare, clap, closed-hat or open-hat recipe of version 1 or lower: 2.5 s of the kind's model
// (stereo when "coreWidth" is above 0), then the texture, grit and finishing. Empty when it is silent.
// The sound must match its schema (drum::render checks).
juce::AudioBuffer<float> renderClassicNoisy (const Sound& sound);
} // namespace drum
