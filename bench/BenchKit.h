#pragma once
#include "processor/PluginProcessor.h"

// What the benches that play the whole engine share: a home folder of their own, a sound on every
// track, every effect turned on and parameters set as the host sets them.

// The processor reads and creates folders in the user's documents: keep the run to a folder of its own.
struct ScratchHome
{
    ScratchHome();
    ~ScratchHome();
    juce::File folder;
};

// Stops the loader and gives every track a decaying tone (kicks low and long, hats high and short):
// the default pattern plays tracks 0, 1 and 3, the other five get a step every beat of their own.
void fillEveryTrack (KelvoProcessor& kelvo);

// Each track's EQ with two bells, drive, delay and reverb sends; the master compressor and drive
// with feedback.
void turnEveryEffectOn (KelvoProcessor& kelvo);

// Sets a parameter to a value in its own range, telling the host.
void setParam (KelvoProcessor& kelvo, const juce::String& id, float value);
