#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

// The master bus's peak compressor: one amount sets both the threshold (0 to -30 dB, 4:1, hard
// knee) and the make-up that keeps the loudness about even. It sleeps in bypass while the amount
// has settled near 0.
class MasterComp
{
public:
    // Make-up in dB for an amount of 0 to 1.
    static float makeupDb (float amount);

    void prepare (double sampleRate);
    // Empties the detector and the reduction.
    void reset();
    // In place; right may be null.
    void process (float* left, float* right, int numSamples, float amount);
    // Gain reduction in dB for the meter, smoothed per block.
    float getDisplayReduction() const { return displayReduction; }

private:
    float displayReduction = 0.0f;
    float displayFall = 0.0f, displayRise = 0.0f;
    float attack = 1.0f, release = 1.0f;
    float detectorRelease = 1.0f;
    float reduction = 0.0f;
    float detector = 0.0f;
    int holdLength = 0, holdCount = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amountSmoothed;

    // Values the per-sample logarithms were last taken of.
    float levelFor = -1.0f, level = -120.0f;
    float gainAmount = -1.0f, gainReduction = -1.0f, gain = 1.0f;
};
