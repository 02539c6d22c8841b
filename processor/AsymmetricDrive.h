#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

// A track's drive: a gentle presence lift, an asymmetric tanh shaper (negative half driven three
// times harder than the positive one), a wet blend against the undriven signal and a make-up gain
// that follows the drive.
class AsymmetricDrive
{
public:
    static constexpr int kRun = 64; // samples pre-emphasised ahead of the shaper, on the stack

    // Make-up gain in dB for drive 0, 0.1 ... 1.0.
    static const float* trackTuning();
    // The share of driven signal for a drive setting: full from a drive of 0.05 up.
    static float wetAmountFor (float drive);

    void configure (float curveExponent, const float* makeUpTable);
    // Starts at the given drive without ramps and clears the filter.
    void prepare (double sampleRate, float drive);
    // In place on the block (right may be null). dryLeft and dryRight hold the block as it was
    // before the drive tone; a null dry channel blends against the block itself.
    void process (float* left, float* right, const float* dryLeft, const float* dryRight, int numSamples, float drive);
    // Two drives over blocks of the same length, each as its own process would, their pre-emphasis
    // recursions side by side while both are steady. Channels: left and right (right may be null);
    // dry: the matching dry channels (either may be null).
    static void processTogether (AsymmetricDrive& first, float* const* firstChannels, const float* const* firstDry,
                                 float firstDrive, AsymmetricDrive& second, float* const* secondChannels,
                                 const float* const* secondDry, float secondDrive, int numSamples);

    // True when a block at this drive would give every sample back as it came in: the drive is 0,
    // both smoothers have settled at 0 (the blend takes nothing from the shaper) and the make-up gain
    // is 1. Only a -0 could come back as +0, which nothing after the drive tells apart. The caller
    // may then leave the whole drive section out; the pre-emphasis does not run through such blocks,
    // so clearFilter starts it again from silence before the next block that runs.
    bool restsAt (float drive) const;
    void clearFilter();

private:
    float makeUpGainFor (float drive) const;
    void setShapeFor (float shapedDrive);
    // The pre-emphasis of the channels over a run of samples, from x into w.
    void emphasise (float* const* x, float* const* w, int numChannels, int numSamples);
    // Takes the new drive on; true when neither smoother moves this block (the steady path applies).
    bool follow (float drive);
    // The steady path over one run of at most kRun samples.
    void steadyRun (float* const* channels, const float* const* dry, int numChannels, int start, int count,
                    float (&w)[2][kRun + 3]);
    void applyMakeUp (float* const* channels, int numChannels, int numSamples, float drive);
    // Shaping and wet blend for a run at steady smoothers, four samples at a time.
    void shapeRun (float* data, const float* dry, const float* w, int numSamples, float u, float o) const;

    float exponent = 1.74f;
    const float* makeUp = trackTuning();
    double rate = 44100.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    float makeUpGain = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> shapedDrive, wetAmount;

    // Shaper constants for the shaped drive value they were made for.
    float shapeFor = -1.0f;
    float kNegative = 1.0f, kPositive = 1.0f, normNegative = 1.0f, normPositive = 1.0f;
};
