#pragma once
#include <atomic>

// A track's drive tone, stereo width and ducking amount, kept equal to their parameters by the links.
struct DriveFxSettings
{
    std::atomic<float> tone { 0.0f };      // -1 dark to 1 bright
    std::atomic<float> width { 1.0f };     // 0 to 1.5
    std::atomic<float> sidechain { 0.0f }; // ducking by the kick track, 0 to 1
};
