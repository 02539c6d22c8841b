#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <vector>

#include "state/UndoParamWatch.h"

// The undo history: the steps the user's edits made, newest last, and the snapshots and touched
// parameters the undo watch compares. A step holds whole-state snapshots; undoing one reverts only
// what it changed, on top of the current state.
//
// Threads: the message thread only (the editor's timer, the undo command); paramWatch's flags are
// set by parameter changes made on the message thread.
struct UndoHistory
{
    static constexpr int kMaxUndoSteps = 100;

    // The state before and after one user edit, and the track selected when it was made.
    struct UndoStep
    {
        juce::ValueTree before; // the baseline, with untouched parameters brought up to date
        juce::ValueTree after;  // the settled snapshot that made the step
        int instrumentType = 0;

        // Sets target's root attributes and parameters back to what this step changed; whatever it
        // left alone keeps its current value.
        void revert (juce::ValueTree& target) const;
    };

    std::vector<UndoStep> undoSteps;
    juce::ValueTree undoBaseline;
    juce::ValueTree undoLastSeen;
    UndoParamWatch paramWatch;
    std::map<juce::String, int> paramIndexById;

    // Sizes the watch for these parameters and registers it on each.
    void watchParameters (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // One poll with a fresh snapshot: a change that has settled since the last poll becomes a step
    // when commit is true (made on track instrumentType); any other change moves the baseline.
    void watch (const juce::ValueTree& snapshot, bool commit, int instrumentType);
};
