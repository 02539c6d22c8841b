#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <limits>

#include "platform/Lv2Position.h"
#include "processor/EngineSizes.h"

// The sequencer's memory between blocks: whether the transport played, how far each track's steps
// have fired, an LV2 host's position carried between its messages, the smoothed swing, the
// master-feedback lock's step, and the grid a recorded pad hit snaps to. The grid itself is the
// host's song position, read afresh every block.
//
// Audio thread only (prepareToPlay sets the swing smoothing before the first block).
struct SequencerState : EngineSizes
{
    bool wasPlaying = false;
    double lastPpqEnd = -1e18;         // where the last rolling block ended; none yet
    platform::Lv2Position lv2Position; // an LV2 host's song position between its position messages
    juce::int64 firedUpTo[kNumTracks]; // per track, the last hit fired: 4 x its sixteenth + its hit
    int feedbackStep = -1;             // the sixteenth under the play head, mod 32, for "plFdbk"
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> shuffleSmoothed;

    // The armed recording's view of the last rolling block
    bool recordReady = false;
    double recordPpq = 0.0;
    double recordShuffle = 0.0;

    SequencerState()
    {
        for (auto& fired : firedUpTo)
            fired = std::numeric_limits<juce::int64>::min();
    }
};
