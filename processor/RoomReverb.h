#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <limits>
#include <vector>
#include "processor/AllpassLine.h"
#include "processor/EqSettings.h"
#include "processor/EqStage.h"
#include "processor/PreDelayLine.h"
#include "processor/ReverbFxSettings.h"
#include "platform/simd/InstructionSet.h"
#include "platform/simd/LaneMath.h"

// A track's room on its reverb send: a gliding pre-delay, four allpass diffusers per channel, an
// eight-line feedback network with a Householder matrix, per-line damping and slow modulation, and
// a band filter on the output. One size control sets decay time, line spread, damping and
// modulation depth together. It returns the reverberated signal only, and after its input has been
// silent for longer than its decay it clears itself and stops computing until sound arrives.
class RoomReverb
{
public:
    static constexpr int kNumLines = 8;
    // Samples pre-delayed and diffused ahead of the network, at most, in one go.
    static constexpr int kRun = 64;
    static constexpr float kMaxLineValue = 8.0f; // anything louder (or not a number) is dropped from the network

    // Sizes everything and ends asleep with silent lines. Where the set handed down is AVX2 the
    // network's lines run eight wide, with the same bits as the four-wide form.
    void prepare (double sampleRate, simd::InstructionSet instructionSet);
    // Silences every line and state; the reverb stays asleep until it receives sound.
    void reset();
    // Replaces the samples with the reverb's output; right may be null (mono).
    void process (float* left, float* right, int numSamples, const ReverbFxSettings& settings);
    // What process does with a silent block while the reverb sleeps, without the block (process would
    // leave its samples as they are): the settings are followed and true comes back. False, with
    // nothing changed that process would not change as well, when the reverb is awake and must hear it.
    bool restThrough (const ReverbFxSettings& settings);

private:
    struct BlockConstants
    {
        float lineGain[kNumLines];
        float dampingFactor, depth, diffusion, outputGain;
    };

    // The eight lines as two groups of four (lines 0 to 3, lines 4 to 7), worked on side by side.
    struct Lines
    {
        simd::Float4 low, high;
    };

    BlockConstants blockConstants (float size, float decaySeconds) const;
    // The constants for this block: worked out again only when the size or the spread has moved.
    const BlockConstants& currentConstants (float size, float decaySeconds);
    bool sleepsThrough (const float* left, const float* right, int numSamples, float decaySeconds);
    // Samples of silence after which the room has died away and may sleep.
    int tailSamples (float decaySeconds) const;
    // The block's spread, pre-delay and band targets from the settings; returns the size.
    float followSettings (const ReverbFxSettings& settings);
    void syncBand (const ReverbFxSettings& settings);
    void runNetwork (float* left, float* right, int numSamples, const BlockConstants& k);
    // A run of the network for inputs that have passed the pre-delay and the diffusers.
    void runLines (const float* inLeft, const float* inRight, const float* spreads, float* left, float* right,
                   int numSamples, const BlockConstants& k, Lines& modCos, Lines& modSin);
    // The same, eight lines in one vector; only where the set handed to prepare is AVX2.
    void runLinesWide (const float* inLeft, const float* inRight, const float* spreads, float* left, float* right,
                       int numSamples, const BlockConstants& k, Lines& modCos, Lines& modSin);

    // The last size and spread the constants were worked out for (NaN: none yet).
    float constantsSize = std::numeric_limits<float>::quiet_NaN(), constantsSpread = constantsSize;
    BlockConstants constants = {};

    bool wideLines = false;

    double rate = 44100.0;
    PreDelayLine preDelay;
    AllpassLine diffusers[2][4];

    // The network's lines side by side: one frame of kNumLines floats per position, lineStride
    // frames, so the shared write index stores all eight at once. One more frame after them holds a
    // copy of the first, so a read's next frame is always the one after it in memory.
    std::vector<float> network;
    int lineStride = 1, lineWrite = 0;
    int lineSize[kNumLines] = {};
    float baseLength[kNumLines] = {};   // samples at a spread of 1
    float longestDelay[kNumLines] = {}; // the furthest back a line's modulated read may reach
    float phaseIncrement[kNumLines] = {};
    double phase[kNumLines] = {};
    float rotationCos[kNumLines] = {}, rotationSin[kNumLines] = {};
    Lines damping = {}; // the damping states

    static constexpr int kAsleepCount = 1073741823;
    int silentCount = 0;
    bool sleeping = true;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> spread;
    EqSettings band;
    EqStage bandStage;
};
