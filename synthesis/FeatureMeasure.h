#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace drum
{
// The measured features of one rendered sound, in the order of a style's box: 11 for a kick (pitch
// sweep, body, levels, click, harmonics, tone), 17 for every other kind (levels, bands, centroid,
// flatness, low peak, bursts). Empty when the sound was not measurable.
using Features = std::vector<double>;

// The features of a rendered sound, always read as 48 kHz. Kind 0 gives the kick features, any other
// kind the 17 others. A buffer of fewer than 64 samples gives the empty list; so does a silent one,
// except for a kick, whose silence still measures (levels at the floor, pitch at its fall-backs).
// Keeps no state; safe on several threads at once.
Features measure (int kind, const juce::AudioBuffer<float>& buffer);
} // namespace drum
