#pragma once
#include "synthesis/DrumSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace drum
{
// The one way from a drum recipe in memory to a finished sound, always at 48 kHz (the rate argument is
// not read): one channel or two, peaking at -1 dBFS (fm sounds 8 dB lower, rich claps and hats with
// "loudNorm" on at their kind's loudness). The empty buffer is the only failure: a kind outside 0 to 5,
// a value count that differs from the kind's schema, a sound that renders to silence, or one whose
// values (far outside their rows, only possible in code) render samples that are not finite. Reentrant.
juce::AudioBuffer<float> render (const Sound& sound, double sampleRate = 48000.0);

// The loudness a rich sound of this kind is brought to when its "loudNorm" is on: -18 dB for the clap,
// -16 dB for the closed hat, -11 dB for the open hat. False for the other kinds, which keep their level.
bool loudnessTarget (Kind kind, double& targetDb) noexcept;

// Brings a finished sound to the target loudness: a sound that is too loud is turned down; one that is
// more than 0.05 dB too quiet is raised by at most 4 dB at a time, twice at most, each time through the
// soft limiter so its peaks stay near -1 dBFS.
void normaliseLoudness (juce::AudioBuffer<float>& buffer, double targetDb);

// The soft limiter of the loudness raise: linear up to 0.5346, then bending towards 0.891.
float softLimit (float x) noexcept;
} // namespace drum
