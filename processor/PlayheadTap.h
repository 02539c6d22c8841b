#pragma once
#include <atomic>

// Where the selected track's newest voice is in its sound, for the sample editor's playhead.
struct PlayheadTap
{
    std::atomic<float> position { -1.0f }; // fraction of the sound, -1 = no voice
    std::atomic<float> rate { 0.0f };      // fraction of the sound per second
    std::atomic<float> blockSeconds { 0.01f };
    std::atomic<double> stamp { 0.0 }; // high-resolution milliseconds when written
};
