#pragma once
#include <cstdint>

// The looper's division for a "repeat" value: from half a bar down to a 1/128 note. The capture
// window is one division long, the replay repeats that many samples, and shorter divisions replay
// quieter so that a fast stutter does not sound louder than the beat it repeats.
struct LooperDivision
{
    int denominator = 2;       // 2, 4, 8, then every integer from 16 to 128 (the note value 1/den)
    double captureBeats = 2.0; // 4 / den quarter notes
    float gainTarget = 1.0f;   // min(16 / den, 1)^0.25

    // The division of a repeat value, limited to 0 to 1 (the same steps as its value text).
    static LooperDivision of (float repeat);

    // The samples of one division at a tempo of samplesPerBeat, rounded to the nearest sample.
    int64_t segmentSamples (double samplesPerBeat) const;
};
