#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Test signals and measurements for driving DSP objects alone.
namespace kelvotest
{
constexpr double kTestRate = 48000.0;
// The host block the tests run a DSP object in, where the block size is not what they check.
constexpr int kTestBlock = 256;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647692;

inline std::vector<float> sine (double hz, int numSamples, float amplitude = 1.0f, double rate = kTestRate)
{
    std::vector<float> s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (kTwoPi * hz * i / rate);
    return s;
}

// Repeatable white noise in -amplitude..amplitude.
inline std::vector<float> noise (int numSamples, float amplitude = 0.5f, unsigned seed = 1)
{
    std::vector<float> s ((size_t) numSamples);
    for (auto& x : s)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

inline double rms (const float* x, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / std::max (1, numSamples));
}

inline double energy (const float* x, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// Amplitude of one frequency in a block (a single-bin Fourier transform).
inline double toneAmplitude (const float* x, int numSamples, double hz, double rate = kTestRate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        re += x[i] * std::cos (kTwoPi * hz * i / rate);
        im += x[i] * std::sin (kTwoPi * hz * i / rate);
    }
    return 2.0 * std::sqrt (re * re + im * im) / numSamples;
}

// The first index at or after from whose magnitude exceeds threshold, or -1.
inline int firstAbove (const std::vector<float>& x, int from, float threshold)
{
    for (size_t i = (size_t) std::max (0, from); i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

// Bit for bit the same samples: signed zeros, infinities and NaNs told apart as they are stored.
inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Walks a signal held in `left` (and `right`, when not null) a block at a time, as the audio callback
// does: `process (l, r, n)` gets each block of at most `block` samples in place, r null for mono.
template <typename Process>
void inBlocks (std::vector<float>& left, std::vector<float>* right, int block, Process&& process)
{
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
        process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n);
    }
}
} // namespace kelvotest
