#pragma once
#include <atomic>

// The settings of one EQ (a track's or the master's), shared between the editor, the host's
// parameter changes and the audio thread. Every change of the fields is followed by ++version;
// the EQ stage re-reads the record only when the version moved.
struct EqSettings
{
    std::atomic<float> hp { 20.0f };    // high-pass cutoff, Hz
    std::atomic<float> lp { 20000.0f }; // low-pass cutoff, Hz
    std::atomic<int> bellCount { 0 };   // active bells, 0 to 2 (bell k active when k < bellCount)
    std::atomic<float> freq[2] { { 1000.0f }, { 1000.0f } };
    std::atomic<float> gain[2] { { 0.0f }, { 0.0f } }; // dB
    std::atomic<float> q[2] { { 1.0f }, { 1.0f } };
    std::atomic<int> version { 0 };
};
