#pragma once

// The engine's fixed sizes and its velocity scale. The processor and each of its parts are laid out by
// them, so a part derives from this record to use the same names.
struct EngineSizes
{
    static constexpr int kNumTracks = 8; // one sample slot per track, slot index = track index
    static constexpr int kNumSteps = 32;
    static constexpr int kMaxRatchets = 3; // hits per step
    static constexpr int kVoicesPerTrack = 32;
    static constexpr int kNumTrackLocks = 17; // per-track lock lanes, in step-data order
    static constexpr int kNumEqLocks = 6;     // per-track EQ lock lanes
    static constexpr float kFullVelocity = 127.0f; // a step's and a note's loudest velocity

    // Whether an index names one of the tracks.
    static constexpr bool validTrack (int track) { return track >= 0 && track < kNumTracks; }
};
