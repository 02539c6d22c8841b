#pragma once
#include <array>
#include "processor/ExportRow.h"

class KelvoProcessor;

// What one loop export renders, taken from the processor when the export card opens: the tempo and
// rate, the selected track, the tracks that play (as mute and solo leave them, in display order) and
// their names. The export thread works on its own copy.
struct ExportJob
{
    static constexpr int kNumTracks = 8;

    double bpm = 120.0; // the tempo of the render and of the file names
    double sampleRate = 44100.0;
    int current = 0;                // the selected track
    juce::Array<int> tracks;        // the tracks that play, by display number
    juce::String names[kNumTracks]; // upper-cased track names

    // The number a track shows in the editor (1, 3, 4, 2, 5, 6, 7, 8 for tracks 0 to 7; 1 otherwise).
    static int displayNumber (int track);
    // A track's name as it may stand inside a file name: no path separator, no "..", no control
    // character, at most 48 characters; "USER" when nothing is left.
    static juce::String fileSafeName (const juce::String& name);

    // The job as the card takes it from the processor's current state.
    static ExportJob take (const KelvoProcessor& processor);
    // The card's three rows for the job: titles, details and whether each can be dragged.
    std::array<ExportRow, ExportRow::kNumRows> rows (const KelvoProcessor& processor) const;

    // "Kelvo 01 KICK 120bpm.wav", "Kelvo MASTER 120bpm.wav": legal file names, the tempo rounded.
    juce::String trackFileName (int track) const;
    juce::String mixFileName() const;
};
