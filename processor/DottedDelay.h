#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>
#include "processor/AllpassLine.h"
#include "processor/DelayFxSettings.h"
#include "processor/DelayInputSaturator.h"
#include "processor/EqSettings.h"
#include "processor/EqStage.h"
#include "platform/simd/LaneMath.h"

// A track's tempo-synced stereo echo on its delay send: an input saturator, two cross-fed line
// pairs (line A carries echoes 1, 3, 5 ..., line B echoes 2, 4, 6 ...), a saturating feedback path,
// a band-pass on the echoes and a short diffuser. The send's own signal fades out as the echoes
// fade in, so only the echoes come back.
class DottedDelay
{
public:
    // Diffuser lengths in ms, left then right.
    static const float kDiffMs[2][4];
    static constexpr int kScratchSamples = 4096;

    // Sizes and clears everything; the time starts at a dotted eighth of bpm and the send's own
    // signal at 1 - amount of its level. Where the set handed down is AVX2 the saturation, the tanh,
    // the band and the diffusers run eight samples at a time, with the same bits.
    void prepare (double sampleRate, float amount, double bpm, simd::InstructionSet instructionSet);
    // Silences the lines, diffusers and filter states, keeping times and settings.
    void reset();
    // In place on the first two channels; settings is the track's delay record.
    void process (juce::AudioBuffer<float>& buffer, double bpm, const DelayFxSettings* settings);
    // What process does with a silent send of numChannels while the delay rests, without the send:
    // the settings and clocks move on and true comes back (process would have given zeros). False,
    // with nothing changed that process would not change as well, while the delay still sounds.
    bool restThrough (int numChannels, int numSamples, double bpm, const DelayFxSettings& settings);

private:
    // The four lines side by side, one frame of four floats per sample position: line A left,
    // line B left, line A right, line B right. A read or a write of all four is one vector access.
    enum Lane
    {
        aLeft,
        bLeft,
        aRight,
        bRight,
        kLanes
    };
    static constexpr int kRun = 64; // samples whose echoes are read ahead of their writes

    // Samples the next run may take: its reads must all lie before its first write.
    int runLength (int remaining) const;

    // Tempo as the delay counts it: 20 BPM below 20, at most 999.
    static double limitTempo (double bpm);
    void runEchoes (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float feedback);
    // A silent send into a delay that holds nothing but zeros gives silence: the block only moves
    // the delay's clocks on. True when it was such a block.
    bool skipSilence (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    // The block's time, crossfade and band targets from the settings; returns the feedback.
    float followSettings (double bpm, const DelayFxSettings& settings);
    // Whether the lines, the DC blockers, the saturator's filter, the diffusers and the band hold
    // nothing but zeros (the band's states then set to exact zeros), so silence in gives silence out.
    bool restsOnSilence();
    // What a silent block does to a resting delay: the glides, the write position and the leveller move on.
    void moveOnSilently (int numChannels, int numSamples);

    double rate = 44100.0;
    int lineLength = 1;
    std::vector<float> lines; // lineLength frames of kLanes floats
    int writeIndex = 0;
    int silentWrites = 0; // samples since a value other than 0 went into a line
    bool resting = false; // the last block was skipped as silent, and nothing has run since
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delayTime; // samples
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> crossfade;
    float dcPole = 1.0f;
    bool wideForms = false; // the eight-wide tanh and diffusers run
    // The DC blockers of the four line feeds, lane by lane: previous input and previous output.
    simd::Float4 dcIn = {}, dcOut = {};
    DelayInputSaturator saturator;
    EqSettings band;
    EqStage bandStage;
    AllpassLine diffusers[2][4];
    juce::AudioBuffer<float> wetIn, wetOut;

    // Fade gains for the crossfade value they were made for.
    float fadeFor = -1.0f, sendGain = 1.0f, echoGain = 0.0f;
};
