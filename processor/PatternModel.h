#pragma once
#include <juce_core/juce_core.h>
#include <atomic>
#include <cmath>

#include "processor/EngineSizes.h"
#include "state/LockRanges.h"

// The pattern: each track's steps (on-step mask, velocities, ratchets, gates, pans, cycle words,
// pattern length) and per-step parameter locks, with the operations on whole steps, the cycle rule
// and the pattern text.
//
// Threads: the editor writes with plain stores on the message thread (the on-step masks only by
// atomic OR and AND), a state being applied writes on the host's or the message thread; the audio
// thread and the loop export read without locks. Every element is its own relaxed atomic, so no
// reader ever sees a torn value.
struct PatternModel : EngineSizes
{
    // What a step's cycle word makes of one pass through the pattern.
    enum class StepPass
    {
        plays,
        locksOff,
        skipped
    };

    // One whole step, as the editor copies and pastes it and the pattern text carries it.
    struct StepData
    {
        bool on = false;
        float vel[kMaxRatchets] = { kFullVelocity, kFullVelocity, kFullVelocity };
        int ratchet = 1;
        int gate = 1;
        float pan = 0.0f;
        float locks[kNumTrackLocks];
        float eq[kNumEqLocks];
        float shuffle = NAN;
        float fdbk = NAN;
        juce::uint32 cyc = 0;
        StepData();
    };

    using LockLane = std::atomic<float>[kNumTracks][kNumSteps];
    using GlobalLockLane = std::atomic<float>[kNumSteps];

    // Track 0 (kick) on steps 1, 5, 9 ..., track 1 (closed hat) on 3, 7, 11 ..., track 3 (snare) on
    // 5, 13, 21 and 29.
    static const juce::uint32 kDefaultPattern[kNumTracks];
    // The 17 per-track lock lanes in step-data order, by state name.
    static const char* const kTrackLockNames[kNumTrackLocks];

    // The default pattern, every velocity 127 and every lock empty.
    PatternModel();

    // Steps: plain per-element atomics
    std::atomic<juce::uint32> activeMask[kNumTracks];
    std::atomic<float> velocities[kNumTracks][kNumSteps][kMaxRatchets];
    std::atomic<int> ratchets[kNumTracks][kNumSteps];
    std::atomic<int> gateLengths[kNumTracks][kNumSteps];
    std::atomic<float> pans[kNumTracks][kNumSteps];
    std::atomic<int> patternLengths[kNumTracks];

    // Lock lanes, NaN = no lock, in each parameter's own units; plShuffle and plFdbk are shared by
    // all tracks.
    LockLane plPitch;
    GlobalLockLane plShuffle;
    LockLane plLP, plHP, plAtk, plDec, plRev, plTime, plTrimS, plTrimE, plDly, plLvl, plBrt, plTape, plRep, plSlStr,
        plRvb, plSlice;
    GlobalLockLane plFdbk;
    std::atomic<float> plEq[kNumTracks][kNumEqLocks][kNumSteps];
    std::atomic<juce::uint32> cycleFlags[kNumTracks][kNumSteps];

    // The values each lane accepts from stored text, from the parameters' ranges (set once by the
    // processor's constructor).
    LockRanges lockRanges;

    // Whole steps (PatternModel.cpp). Steps are 0-based here.
    void applyDefaultPattern();
    // Every step of a track back to full velocity, one hit, a one-step gate, centred, no cycle
    // condition and no locks; the mask and length stay.
    void resetTrackSteps (int track);
    StepData getStepData (int track, int step) const;
    // Sets or clears the step's mask bit by atomic OR or AND, then stores every field unclamped.
    void setStepData (int track, int step, const StepData& d);
    // Drops a track's locks of EQ bell `band` (0 or 1); dropping bell 1 moves bell 2's into its lanes.
    void removeEqBellLocks (int track, int band);
    // Clears a step's locks of the track's own lanes, EQ included; the slice lock and the shared lanes stay.
    void clearTrackLocks (int track, int step);
    LockLane& trackLockLane (int stepDataIndex);
    const LockLane& trackLockLane (int stepDataIndex) const;
    // The cycle rule: whether a step with this cycle word plays on pass number `pass`.
    static StepPass cyclePass (juce::uint32 cycleWord, juce::int64 pass);

    // Pattern text (PatternText.cpp): one track's whole pattern as one line; fills keep the pattern
    // that is not playing in this form.
    juce::String patternToString (int track) const;
    void patternFromString (int track, const juce::String& text);
};
