#pragma once
#include <juce_core/juce_core.h>

// How an offline loop render is laid out: the loop's length in steps and frames, the tail that must
// ring into its start, and the render span that plays the pattern before it. Made by
// KelvoProcessor::planLoop, which the export card uses for its row texts, so both agree.
struct LoopPlan
{
    static constexpr int kMaxLoopSteps = 512;
    // Working memory one render may take; a longer loop is refused rather than risked.
    static constexpr juce::int64 kMaxWorkingBytes = (juce::int64) 512 * 1024 * 1024;
    static constexpr double kMinBpm = 20.0, kMaxBpm = 999.0, kDefaultBpm = 120.0;

    // The tempo loops are rendered at: the engine's range, 120 for a tempo that is no number.
    static double renderTempo (double bpm);

    int loopSteps = 1;
    double bpm = kDefaultBpm;    // the tempo of the render, in the engine's range
    double samplesPerStep = 0.0; // a step is a sixteenth note
    int loopSamples = 1;
    double tailSeconds = 0.0;
    int preRollLoops = 0;       // loops played before the one returned
    juce::int64 spanFrames = 1; // (preRollLoops + 1) * loopSamples
    bool sidechain = false;     // a rendered track ducks by track 0, which is rendered first
    juce::int64 workingBytes = 0;

    // The loop returned starts here in the span.
    juce::int64 loopStart() const { return (juce::int64) preRollLoops * loopSamples; }
    bool fits() const { return workingBytes <= kMaxWorkingBytes && spanFrames <= std::numeric_limits<int>::max(); }
};
