#pragma once
#include <cmath>
#include <vector>
#include "support/EngineRig.h"

namespace kelvotest
{
// The hits of a made-up drum loop: a 60 Hz thump (kick), a broadband burst (snare), an 8 kHz tick (hat).
enum class Hit
{
    kick = 0,
    snare = 1,
    hat = 2
};

// White noise from a sample index: an integer hash, the same on every run.
inline double noiseAt (int i)
{
    auto x = (juce::uint32) i * 0x9e3779b9u;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x / 2147483648.0 - 1.0;
}

// A loop of equally spaced hits at 48 kHz, each decaying within its own share of the loop, every one at
// 0.9 unless levels are given. The snare is noise between one-pole filters at 400 Hz and 1.2 kHz: broadband,
// with most of its energy between the kick's band and the hats'.
inline SampleBuffer::Ptr drumLoop (const std::vector<Hit>& hits, int numSamples, std::vector<float> levels = {})
{
    const int each = numSamples / (int) hits.size();
    std::vector<float> samples ((size_t) numSamples);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double smoothing = 1.0 - std::exp (-twoPi * 1200.0 / 48000.0);
    const double lowSmoothing = 1.0 - std::exp (-twoPi * 400.0 / 48000.0);
    double noise = 0.0, rumble = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto which = (size_t) juce::jmin ((int) hits.size() - 1, i / each);
        const double seconds = (i - (int) which * each) / 48000.0;
        const float level = levels.empty() ? 0.9f : levels[which];
        noise += smoothing * (noiseAt (i) - noise);
        rumble += lowSmoothing * (noise - rumble);
        double v = 0.0;
        switch (hits[which])
        {
            case Hit::kick:
                v = std::sin (twoPi * 60.0 * seconds) * std::exp (-seconds * 12.0);
                break;
            case Hit::snare:
                v = 3.0 * (noise - rumble) * std::exp (-seconds * 25.0);
                break;
            case Hit::hat:
                v = std::sin (twoPi * 8000.0 * seconds) * std::exp (-seconds * 80.0);
                break;
        }
        samples[(size_t) i] = (float) (level * v);
    }
    return makeSound (numSamples, [samples] (int i) { return samples[(size_t) i]; });
}

// Even slice starts: 0, 1/n, 2/n ...
inline std::vector<float> evenStarts (int n)
{
    std::vector<float> starts;
    for (int i = 0; i < n; ++i)
        starts.push_back ((float) i / (float) n);
    return starts;
}

inline void storeSlices (SliceSettings& slices, const std::vector<float>& starts)
{
    slices.count.store ((int) starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        slices.start[i].store (starts[i]);
}
} // namespace kelvotest
