#pragma once
#include <atomic>

// A track's room-reverb settings, kept equal to its reverb parameters by the effect links.
struct ReverbFxSettings
{
    std::atomic<float> preDelayMs { 0.0f }; // 0 to 250
    std::atomic<float> size { 0.58f };      // 0 to 1
    std::atomic<float> hp { 150.0f };       // low edge of the wet band, Hz
    std::atomic<float> lp { 8000.0f };      // high edge of the wet band, Hz
};
