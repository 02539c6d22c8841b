/*
 * Measures the opening of each slice, then sorts the slices by comparing them with each other. Low
 * and high energy shares and the peak come from one pass over the mono mix; two-cluster splits of
 * those shares give the thresholds, and each slice is tested against them in a fixed order. The
 * low split has to come first, because the high split and the loudness reference use only slices
 * that fall below it.
 */
#include "processor/SliceLanes.h"
#include "synthesis/Biquad.h"
#include <algorithm>
#include <cmath>
#include <juce_core/juce_core.h>

namespace slicer
{
namespace
{
constexpr double kWindowSeconds = 0.06;
constexpr double kLowCutoff = 100.0, kHighCutoff = 5000.0;
constexpr double kFilterQ = 1.4142; // alpha = sin(w0) / 1.4142
constexpr float kLowDefault = 0.07f, kLowMin = 0.05f, kLowMax = 0.25f;
constexpr float kHighDefault = 0.25f, kHighMin = 0.18f, kHighMax = 0.45f;
// Shares are raised to this before the logarithm, which would be minus infinity for a share of 0.
constexpr float kFloor = 0.0001f;
constexpr int kClusterPasses = 20;
constexpr float kMinClusterRatio = 0.9162908f; // ln 2.5: clusters closer than this are one
constexpr double kTinyEnergy = 1.0e-12;

// A second-order low- or high-pass at `frequency` Hz.
drum::Biquad bandEdge (double frequency, double sampleRate, bool highPass)
{
    drum::Biquad filter;
    drum::designBiquad (filter, highPass ? drum::BiquadShape::highPass : drum::BiquadShape::lowPass, frequency,
                        kFilterQ, sampleRate);
    return filter;
}
} // namespace

std::vector<SliceTone> sliceTones (const SampleBuffer& buffer, const std::vector<float>& starts)
{
    // One zeroed tone per start, so the early return below still matches the starts in number.
    std::vector<SliceTone> tones (starts.size());
    const int frames = juce::jmin (buffer.numSamples, buffer.audio.getNumSamples());
    const double sr = buffer.sampleRate;
    if (frames < 2 || sr <= 0.0)
        return tones;
    const int channels = buffer.audio.getNumChannels();
    const int window = (int) (kWindowSeconds * sr);

    for (size_t j = 0; j < starts.size(); ++j)
    {
        const int first = juce::jlimit (0, frames - 1, (int) std::round (starts[j] * (float) frames));
        const int next = j + 1 < starts.size() ? (int) std::round (starts[j + 1] * (float) frames) : frames;
        // Two starts that round to the same frame would leave an empty window; the slice then gets
        // a single frame.
        int end = next > first ? juce::jmin (next, frames) : first + 1;
        // At 48000 Hz the window is at most 2880 frames, so a long slice is judged by its attack.
        end = juce::jmin (end, first + window);

        // New filters for every slice, so the ringing of one slice does not count towards the
        // next.
        drum::Biquad low = bandEdge (kLowCutoff, sr, false), high = bandEdge (kHighCutoff, sr, true);
        double energy = 0.0, lowEnergy = 0.0, highEnergy = 0.0;
        float peak = 0.0f;
        for (int i = first; i < end; ++i)
        {
            double m = 0.0;
            for (int ch = 0; ch < channels; ++ch)
                m += buffer.audio.getSample (ch, i);
            m /= juce::jmax (1, channels);
            const double l = low.process (m), h = high.process (m);
            energy += m * m;
            lowEnergy += l * l;
            highEnergy += h * h;
            peak = juce::jmax (peak, (float) std::abs (m));
        }
        // The floor on the divisor makes a silent window give shares of 0 instead of dividing 0 by
        // 0.
        tones[j] = { (float) (lowEnergy / juce::jmax (energy, kTinyEnergy)),
                     (float) (highEnergy / juce::jmax (energy, kTinyEnergy)), peak };
    }
    return tones;
}

float splitThreshold (const std::vector<float>& values, float fallback, float lo, float hi)
{
    if (values.size() < 3)
        return fallback;
    std::vector<float> v;
    for (float value : values)
        v.push_back (std::log (juce::jmax (value, kFloor)));
    // The centres start at the extremes, so the result does not depend on the order of the values.
    float c0 = *std::min_element (v.begin(), v.end());
    float c1 = *std::max_element (v.begin(), v.end());
    for (int pass = 0; pass < kClusterPasses; ++pass)
    {
        double sum[2] = {};
        int count[2] = {};
        for (float x : v)
        {
            // A tie goes to the lower cluster. When all values are equal the upper one therefore
            // stays empty, and the fallback is returned below.
            const int cluster = std::abs (x - c1) >= std::abs (x - c0) ? 0 : 1;
            sum[cluster] += x;
            ++count[cluster];
        }
        if (count[0] == 0 || count[1] == 0)
            return fallback;
        c0 = (float) (sum[0] / count[0]);
        c1 = (float) (sum[1] / count[1]);
    }
    if (c1 - c0 < kMinClusterRatio)
        return fallback;
    // The mean of two logarithms is the log of the geometric mean: centres at 0.02 and 0.32 give
    // the square root of 0.0064, which is 0.08.
    return juce::jlimit (lo, hi, std::exp ((c0 + c1) * 0.5f));
}

std::vector<int> sliceLanesOf (const std::vector<SliceTone>& tones)
{
    std::vector<float> lows;
    for (const auto& t : tones)
        lows.push_back (t.low);
    const float lowThreshold = splitThreshold (lows, kLowDefault, kLowMin, kLowMax);

    // Kicks are left out so their small high shares do not drag the split down. With fewer than
    // three other slices the threshold is the default 0.25.
    std::vector<float> highs;
    for (const auto& t : tones)
        if (t.low < lowThreshold)
            highs.push_back (t.high);
    const float highThreshold = splitThreshold (highs, kHighDefault, kHighMin, kHighMax);

    // Quiet mid-range hits count as hats: half of the loudest snare-like slice.
    float reference = 0.0f;
    for (const auto& t : tones)
        if (t.low < lowThreshold && t.high < highThreshold)
            reference = juce::jmax (reference, t.peak);
    // A loudest peak of 0.8 sends slices below 0.4 to the hats. Without a snare-like slice the
    // reference stays 0, and no peak is below that.
    reference *= 0.5f;

    std::vector<int> lanes;
    for (const auto& t : tones)
    {
        if (t.low >= lowThreshold)
            lanes.push_back (0);
        else if (t.high >= highThreshold || t.peak < reference)
            lanes.push_back (2);
        else
            lanes.push_back (1);
    }
    return lanes;
}
} // namespace slicer
