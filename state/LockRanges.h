#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include "processor/EngineSizes.h"

// The values each lock lane accepts: a lock stands in for its parameter at one step, so it keeps to
// that parameter's range; the timing and slice lanes, which have no parameter, keep to the nudge
// limit and the slice count. Locks read from stored text are held to these ranges.
struct LockRanges
{
    // 98 % of a sixteenth note at 20 BPM, the slowest tempo the step nudge allows for.
    static constexpr float kMaxNudgeMs = 60000.0f / 20.0f * 0.25f * 0.98f;

    LockRanges() = default;
    explicit LockRanges (const juce::AudioProcessorValueTreeState& parameters);

    juce::Range<float> track[EngineSizes::kNumTrackLocks]; // step-data order
    juce::Range<float> eq[EngineSizes::kNumEqLocks];
    juce::Range<float> shuffle, feedback;

    // NaN (no lock) stays NaN; infinity counts as no lock; anything else is held to the range.
    static float limit (juce::Range<float> range, float v);
};
