#pragma once

// How to start one voice: what the sequencer, a pad, an audition or a MIDI note asks of it.
struct Trigger
{
    float pitch = 0.0f;       // semitones on top of the track's pitch (chromatic notes)
    int slice = -1;           // slice to play in slice mode; -1 = the step's slice lock
    int gate = -1;            // gate length in output samples; -1 none
    int note = -1;            // MIDI note that holds the voice until its note-off; -1 none
    bool forceGate = false;   // hold the voice even with the track's gate off
    bool ignoreLocks = false; // the step plays with its locks off
    bool wholeSample = false; // slice mode plays the whole buffer
    double lateBy = 0.0;      // output samples (-0.5 to 0.5) the chosen start lies after the exact time
    int nextStepPlays = -1;   // 1 the track's next step plays, 0 it does not, -1 look at the pattern
};
