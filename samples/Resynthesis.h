#pragma once
#include <functional>
#include <juce_audio_basics/juce_audio_basics.h>
#include "samples/ResynthSettings.h"

// A slot's derived render: its source sound time-stretched, or with resynthesis on rebuilt from its
// spectrum with the body/air, snap, density, formant and pitch controls. Runs on the slot renderer's
// thread; keeps nothing between calls and takes no lock.
namespace resynth
{
struct Result
{
    enum class Outcome
    {
        rendered,        // audio holds the render
        nothingToRender, // the source is too short (under 64 frames) or empty: there is no render to make
        cancelled        // the stop predicate asked to stop; whatever was computed is dropped
    };

    juce::AudioBuffer<float> audio; // empty unless rendered
    Outcome outcome = Outcome::nothingToRender;

    bool wasRendered() const { return outcome == Outcome::rendered; }
    bool wasCancelled() const { return outcome == Outcome::cancelled; }
};

// Renders samples 0..length - 1 of the first two channels of source at sampleRate. shouldStop is asked
// once after the time map is built, before every output frame and after each channel; the first yes
// ends the render as cancelled. The rendered audio has min(channels, 2) channels.
Result render (const juce::AudioBuffer<float>& source, int length, double sampleRate, const Settings& settings,
               const std::function<bool()>& shouldStop);
} // namespace resynth
