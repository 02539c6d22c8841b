#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// The texts the host shows for parameter values, in Kelvo's own units and words. All are pure
// functions of the value in the parameter's own units; the host may call them on any thread.
namespace valueText
{
juce::String percentText (float v);
juce::String offsetPercentText (float v);
juce::String semitoneText (float v);
juce::String bodyAirText (float v);
juce::String frequencyText (float v);
juce::String millisecondsText (float v);
juce::String driveToneText (float v);
juce::String gainText (float v);
juce::String qText (float v);
juce::String panText (float v);
juce::String looperText (float v);
juce::String sliceStretchText (float v);

// The looper division (2, 4, 8, 16 ... 128) that a "repeat" value above the off threshold selects.
int looperDenominator (float v);
constexpr float kLooperOffBelow = 0.0005f;

// Float attributes whose value text is f (everything else at the framework's defaults).
juce::AudioParameterFloatAttributes withValueText (juce::String (*f) (float));

// A logarithmic range from start to end: start x (end / start)^p, computed in single precision.
juce::NormalisableRange<float> logRange (float start, float end);

// Fixed-point text with exactly `decimals` digits, independent of the process locale.
juce::String fixed (double v, int decimals);
} // namespace valueText
