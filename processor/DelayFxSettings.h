#pragma once
#include <atomic>

// A track's delay settings, kept equal to its delay parameters by the effect links.
struct DelayFxSettings
{
    std::atomic<bool> sync { true };       // delay time follows the host tempo
    std::atomic<float> beats { 0.75f };    // synced time in quarter notes
    std::atomic<float> timeMs { 375.0f };  // free time
    std::atomic<float> feedback { 0.52f }; // 0 to 0.99
    std::atomic<float> hp { 100.0f };      // low edge of the wet band, Hz
    std::atomic<float> lp { 6000.0f };     // high edge of the wet band, Hz

    // The length in beats of each "dlyDiv" item: 1/2, 1/4., 1/4, 1/4T, 1/8., 1/8, 1/8T, 1/16., 1/16.
    static constexpr int kNumDivisions = 9;
    static const float kDivisionBeats[kNumDivisions];

    // The division nearest to a length in beats, by logarithmic distance (the lower index on a tie).
    static int nearestDivision (float beats);
};
