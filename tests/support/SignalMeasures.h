#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Small measurements of rendered drum signals at 48 kHz, for tests that judge a sound by its shape.
namespace kelvotest
{
constexpr double kDrumRate = 48000.0;

// A model's two channels as it rendered them, before texture and finishing; the right one empty when mono.
struct Raw
{
    std::vector<double> left, right;
};

inline size_t sampleAt (double ms) { return static_cast<size_t> (ms * 0.001 * kDrumRate); }

// The largest magnitude between two times in ms (clipped to the signal).
inline double peakBetween (const std::vector<double>& x, double fromMs, double toMs)
{
    double peak = 0.0;
    for (size_t i = sampleAt (fromMs); i < std::min (x.size(), sampleAt (toMs)); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

inline double rmsBetween (const std::vector<double>& x, double fromMs, double toMs)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = sampleAt (fromMs); i < std::min (x.size(), sampleAt (toMs)); ++i, ++count)
        sum += x[i] * x[i];
    return count == 0 ? 0.0 : std::sqrt (sum / static_cast<double> (count));
}

// The mean frequency between two times in ms from the sign changes of the signal.
inline double frequencyBetween (const std::vector<double>& x, double fromMs, double toMs)
{
    const size_t begin = sampleAt (fromMs), end = std::min (x.size(), sampleAt (toMs));
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
    {
        if ((x[i - 1] < 0.0) != (x[i] < 0.0))
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return 0.5 * static_cast<double> (crossings - 1) * kDrumRate / static_cast<double> (last - first);
}

inline std::vector<double> channel (const juce::AudioBuffer<float>& buffer, int ch)
{
    const float* p = buffer.getReadPointer (ch);
    return std::vector<double> (p, p + buffer.getNumSamples());
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Bit for bit the same channels and samples.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    const auto bytes = sizeof (float) * static_cast<size_t> (a.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), bytes) != 0)
            return false;
    return true;
}
} // namespace kelvotest
