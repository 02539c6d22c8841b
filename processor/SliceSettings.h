#pragma once
#include <atomic>

// A track's slices as the sample UI sets them; read without locks by the engine and the loop export.
struct SliceSettings
{
    static constexpr int kMaxSlices = 64;

    int mode = 0;
    std::atomic<float> sensitivity { 0.5f };
    int gridDivisions = 16;
    std::atomic<int> bars { 0 }; // the sample's length in bars; 0 or less: from the tempo
    std::atomic<bool> handEdited { false };
    std::atomic<int> count { 1 };            // slices, 1 to 64
    std::atomic<float> start[kMaxSlices] {}; // slice starts as fractions of the buffer, ascending
    std::atomic<float> fadeIn[kMaxSlices] {};
    std::atomic<float> fadeOut[kMaxSlices] {};
    std::atomic<bool> fadeAll { false };
    std::atomic<bool> flow { true };    // mono slice mode: a slice before a silent step rings on
    std::atomic<float> groove { 1.0f }; // amount of slice micro-timing, 0 to 1
    std::atomic<float> strength[kMaxSlices] {};
    std::atomic<int> strengthCount { 0 };
};
