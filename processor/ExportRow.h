#pragma once
#include <juce_core/juce_core.h>

// One row of the export card: the current track, the master mix or all tracks, what it says and the
// files it hands to the host once the export has written them.
struct ExportRow
{
    enum Index
    {
        currentTrack = 0,
        masterMix = 1,
        allTracks = 2,
        kNumRows = 3
    };

    juce::String title;
    juce::String detail;
    bool enabled = false; // may be dragged once the export is ready
    juce::Array<juce::File> files;
};
