#pragma once
#include <atomic>

// The analyser ring: the audio thread writes the scoped source's newest samples, the editor's
// analysers read behind the write index and tolerate samples being written meanwhile.
struct SpectrumTap
{
    static constexpr int kRingSize = 8192;

    std::atomic<int> source { -1 }; // -1 none, 0 to 7 a track, 8 the master
    std::atomic<float> sampleRate { 48000.0f };
    std::atomic<float> ring[kRingSize] {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<bool> fresh { false };

    // Appends a block: the mean of the two channels (the left alone without a right one), a value
    // that is not finite as 0. Marks the tap fresh.
    void append (const float* left, const float* right, int numSamples);
    // Appends silence, for a scoped source that wrote nothing in this block.
    void appendSilence (int numSamples);
};
