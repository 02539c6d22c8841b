#pragma once
#include <vector>

// Where every input sample lands in a stretched render, and which input position each output sample
// reads. Between two onsets the output lasts the segment's length times the stretch, so the rhythm of
// the attacks scales evenly; inside a segment the rate may follow the elastic weights.
namespace resynth
{
struct TimeMap
{
    std::vector<double> outPos; // length + 1 values: output position at which input sample n starts
    std::vector<double> inPos;  // outLength() + 1 values: fractional input position of output sample o
    std::vector<double> cuts;   // the onsets above 0, ascending

    int outLength() const { return (int) inPos.size() - 1; }

    // Input position of output position o: inPos[o] inside the render, and beyond its end the straight
    // continuation of the last input sample's rate, so frames past the end keep reading in step.
    double inputAt (int o) const;
};

// How freely each input sample may change its duration, 0..1: stable passages high, loudness slopes and
// spectral changes low, and zero from 1 ms before to 6 ms after each onset, returning to full over 10 ms.
std::vector<double> elasticWeights (const float* mono, int length, const std::vector<int>& onsets, double sampleRate);

// Rates from the weights so that each segment between onsets lasts its length times stretch (stretch
// already clamped to 0.25..10), then the forward and inverse positions.
TimeMap buildTimeMap (const std::vector<double>& weights, const std::vector<int>& onsets, double stretch, int length);
} // namespace resynth
