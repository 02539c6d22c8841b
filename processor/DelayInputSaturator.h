#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include "platform/simd/InstructionSet.h"

// The saturator at the input of a track's delay: a low lift, a slow leveller that tames loud
// sends, an asymmetric exponential shaper and a fixed make-up, so echoes sit warm and even.
class DelayInputSaturator
{
public:
    // The shaper runs eight samples at a time where the set handed down is AVX2, with the same bits
    // as four at a time.
    void prepare (double sampleRate, simd::InstructionSet instructionSet);
    // Silences the filter states and the leveller envelopes.
    void reset();
    // In place; right may be null.
    void process (float* left, float* right, int numSamples);
    // True when the filter holds only zeros, so silent input gives silent output.
    bool filterIsSilent() const;
    // What process does with a silent block on a silent filter, without the samples: the output
    // would be silent, the leveller's envelopes fall as they would have.
    void skipSilence (int numChannels, int numSamples);

private:
    void setShapeFor (float drive);
    // The pre-emphasis and the leveller of one channel for a run of samples: what the shaper sees.
    void levelRun (float* const* x, float* const* w, int numChannels, int numSamples);
    float envelopeFactor (float env, float level) const noexcept;
    // The general path, one sample at a time, for blocks in which the drive or wet amount moves.
    void processGliding (float* const* channels, int numChannels, int numSamples);
    // The shaper, the wet mix and the make-up over a run of levelled samples w (readable up to a
    // whole number of vectors), in place on the dry samples x; the wide form only where the set
    // handed to prepare is AVX2.
    void shapeRun (float* x, const float* w, int count, bool shaping, float u, float o) const;
    void shapeRunWide (float* x, const float* w, int count, bool shaping, float u, float o) const;

    static constexpr float kNegativeScale = 0.7f, kNegativeRate = 1.3f; // the negative half saturates later and softer
    static constexpr float kMakeUp = 0.633045375f; // the fixed make-up, applied as the wet mix is stored
    bool wideShaper = false;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    float envelope[2] = {};
    float attack = 0.0f, release = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveAmount, wetAmount;

    // Shaper constants for the drive amount they were made for.
    float shapeFor = -1.0f;
    float hardness = 1.0f, norm = 1.0f;
};
