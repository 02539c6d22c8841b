#pragma once
#include <juce_core/juce_core.h>
#include <atomic>

#include "processor/EngineSizes.h"
#include "processor/PlayheadTap.h"

// What the audio thread publishes for the editor to poll: where each track plays, what fired, the
// looper's position, the output peak, the master compressor's gain reduction and the host tempo.
//
// Threads: the audio thread writes every block; the editor's timer and animation (and the loop
// export, for the tempo) read without locks and show whatever they read.
struct EditorReadouts : EngineSizes
{
    std::atomic<int> playStep[kNumTracks];          // -1 while the track is not playing
    std::atomic<juce::int64> playCycle[kNumTracks]; // pattern repetitions, 0 or more
    std::atomic<int> lastVoicedStep[kNumTracks];    // step whose trigger last started a voice, -1 none
    std::atomic<int> triggerCount[kNumTracks];      // one more for every sequencer trigger
    std::atomic<int> loopStep[kNumTracks];          // the looper's step, -1 when it is not looping
    std::atomic<float> loopBeats[kNumTracks];
    std::atomic<float> outputPeak { 0.0f };    // with a 300 ms decay
    std::atomic<float> compReduction { 0.0f }; // dB the master compressor takes off, smoothed for its meter
    std::atomic<int> bpmTimes100 { 12000 }; // round (BPM x 100)
    PlayheadTap playheadTap;

    // Every track stopped: no step, no cycle, no trigger, no loop.
    EditorReadouts()
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            playStep[t].store (-1);
            playCycle[t].store (0);
            lastVoicedStep[t].store (-1);
            triggerCount[t].store (0);
            loopStep[t].store (-1);
            loopBeats[t].store (0.0f);
        }
    }
};
