#pragma once
#include "synthesis/DrumSound.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <vector>

namespace drum
{
// Renders a snare, clap, closed-hat or open-hat recipe of version 2 or later: 2.5 s at 48 kHz of six
// resonant modes, square-wave metal, a noise voice shaped by bursts, a body and a tail, a small four-line
// room, drive and a low-pass; then the texture, grit and finishing. Stereo when "coreWidth" is above 0
// (or the texture makes it so). Empty when the value count does not match the schema, or when the sound
// is silent. The rate argument is not read: it always renders at 48 kHz.
// With RichLength::audible the model stops once it is proven that nothing later reaches the tail
// finishing keeps; the finished sound is the same to the bit as with RichLength::whole. `modelSamples`,
// when not null, gets how many samples of the model were made.
enum class RichLength
{
    whole,
    audible
};
juce::AudioBuffer<float> renderRich (const Sound& sound, double sampleRate = 48000.0,
                                     RichLength length = RichLength::audible, size_t* modelSamples = nullptr);

namespace rich
{
// The rich model's small room: four damped delay lines with a shared mixing feedback, fed with the dry
// sound; lines 0 and 1 reach the left output, 2 and 3 the right.
class Room
{
public:
    // Sizes the lines ("roomSize" scales base times of 11.3 to 23.9 ms) and sets their feedback so that
    // a loop falls by 60 dB in "roomDecay" (at least 10 ms); "roomTone" damps the feedback. Allocates.
    void prepare (double size, double decayMs, double toneHz);

    // One step: reads the lines, writes back the damped mix plus `input`, and adds the room's output
    // scaled by `amount` to left and, when `right` is not null, to right.
    void process (double input, double amount, double& left, double* right) noexcept;

    // `count` such steps, input[i] in and left[i] (and right[i], when not null) added to: the same sums
    // sample for sample, taken a run at a time between the points where a line wraps.
    void process (const double* input, double amount, double* left, double* right, size_t count) noexcept;

    // No sample the room adds from now on to either channel exceeds this times `amount`, given that
    // the root of the energy (sum of squares) of its input from now on is at most `inputRoot`.
    // Infinity when the feedback is too close to 1 for the bound to hold.
    double outputBound (double inputRoot) const noexcept;

    // The part of that bound an empty room would give: what the input alone can make of it.
    double inputBound (double inputRoot) const noexcept;

    const std::array<size_t, 4>& lengths() const noexcept { return length; }
    const std::array<double, 4>& gains() const noexcept { return gain; }

    // The largest line gain, a rounding room larger, for the bounds: infinity where they do not hold.
    double boundedLoop() const noexcept;

private:
    std::array<std::vector<double>, 4> lines;
    std::array<size_t, 4> length {};
    std::array<size_t, 4> index {};
    std::array<double, 4> state {};
    std::array<double, 4> gain {};
    double damping = 0.0;
};
} // namespace rich
} // namespace drum
