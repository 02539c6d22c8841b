#pragma once
#include <vector>
#include "samples/SampleBuffer.h"

// Sorting slices into kick, snare and hat lanes from a short spectral summary of each slice's first 60 ms,
// with thresholds that adapt to the sample. Lane numbers: 0 kick, 1 snare, 2 hat.
namespace slicer
{
struct SliceTone
{
    float low = 0.0f;  // energy below 100 Hz over the window's energy
    float high = 0.0f; // energy above 5 kHz over the window's energy
    float peak = 0.0f; // largest magnitude of the mono mix in the window
};

// One tone per start (starts ascending fractions of the buffer, the first 0). All zero for a buffer shorter
// than two frames or without a sample rate.
std::vector<SliceTone> sliceTones (const SampleBuffer& buffer, const std::vector<float>& starts);

// The threshold between two clusters of values on a log scale: the geometric middle of the two cluster
// centres, clamped to [lo, hi]; the fallback with fewer than 3 values or clusters less than 2.5 times apart.
float splitThreshold (const std::vector<float>& values, float fallback, float lo, float hi);

// The lane of each tone: kick when its low share reaches the low threshold; else hat when its high share
// reaches the high threshold or it is quieter than half the loudest snare-like slice; else snare.
std::vector<int> sliceLanesOf (const std::vector<SliceTone>& tones);
} // namespace slicer
