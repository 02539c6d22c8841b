/*
 * Brings raw rendered channels to their final length and level, and measures how loud a finished
 * buffer is. finish makes one pass for the peak, searches backwards for the end, then writes the
 * scaled and faded samples. loudnessDb is separate: it filters each channel, sums their energy and
 * follows it through a sliding window.
 */
#include "synthesis/Finishing.h"

#include "synthesis/Biquad.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
constexpr double kSilence = 1e-9;
constexpr size_t kLongestFade = 240;
constexpr double kMinusOneDb = 0.8912509381337456;

constexpr int kLoudnessWindow = 4800; // 0.1 s at 48 kHz
constexpr double kTrebleLift = 0.585;
constexpr double kEmptyLoudness = -120.0;

// Cookbook high-passes with Q 0.7071 at 48 kHz, kept as numbers so every build measures alike.
Biquad highPass150()
{
    Biquad f;
    f.b0 = f.b2 = 0.9862117951198143;
    f.b1 = -1.9724235902396285;
    f.a1 = -1.9722334702056963;
    f.a2 = 0.9726137102735609;
    return f;
}

Biquad highPass2000()
{
    Biquad f;
    f.b0 = f.b2 = 0.8308967885561732;
    f.b1 = -1.6617935771123464;
    f.a1 = -1.6329907391512002;
    f.a2 = 0.6905964150734929;
    return f;
}
} // namespace

juce::AudioBuffer<float> finish (const std::vector<double>& L, const std::vector<double>& R, double)
{
    const size_t n = L.size();
    const bool stereo = ! R.empty() && R.size() == n;

    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        peak = std::max (peak, std::abs (L[i]));
        if (stereo)
            peak = std::max (peak, std::abs (R[i]));
    }
    // This also catches empty input, whose peak stays 0, before n - 1 below could wrap around.
    if (peak <= kSilence)
        return {};

    const double threshold = peak * kFinishTailShare;
    size_t keep = 1;
    // Stops at 1 because the index is unsigned; keep already starts at 1 to cover sample 0.
    for (size_t j = n - 1; j >= 1; --j)
    {
        if (std::abs (L[j]) >= threshold || (stereo && std::abs (R[j]) >= threshold))
        {
            keep = j + 1;
            break;
        }
    }

    const size_t len = std::min (keep + kFinishTailKept, n);
    const double gain = kMinusOneDb / peak;
    // At most 5 ms and at most a quarter of the sound: 400 samples fade over the last 100, from 1
    // down to 1/100. Under four samples the fade is 0, and the test below then never reaches the
    // division.
    const size_t fade = std::min (len / 4, kLongestFade);
    const int channels = stereo ? 2 : 1;

    juce::AudioBuffer<float> out (channels, static_cast<int> (len));
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto& x = ch == 0 ? L : R;
        float* dest = out.getWritePointer (ch);
        for (size_t i = 0; i < len; ++i)
        {
            const double f = i < len - fade ? 1.0 : static_cast<double> (len - i) / static_cast<double> (fade);
            dest[i] = static_cast<float> (x[i] * gain * f);
        }
    }
    return out;
}

double loudnessDb (const juce::AudioBuffer<float>& buffer, double)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n <= 0 || channels <= 0)
        return kEmptyLoudness;

    // The channels run side by side, so the summed energy of a sample is known as soon as it is made;
    // the window only needs the last 0.1 s of it, kept in a ring.
    struct Weighting
    {
        Biquad lowCut1 = highPass150(), lowCut2 = highPass150(), treble = highPass2000();
        const float* x = nullptr;
    };
    // Each channel needs its own filters, since they carry state from sample to sample.
    std::vector<Weighting> weightings (static_cast<size_t> (channels));
    for (int ch = 0; ch < channels; ++ch)
        weightings[static_cast<size_t> (ch)].x = buffer.getReadPointer (ch);

    std::vector<double> window (kLoudnessWindow, 0.0);
    size_t slotIndex = 0;
    double running = 0.0;
    double loudest = 0.0;
    for (int i = 0; i < n; ++i)
    {
        double energy = 0.0;
        for (auto& w : weightings)
        {
            const double y2 = w.lowCut2.process (w.lowCut1.process (w.x[i]));
            const double y3 = w.treble.process (y2);
            const double weighted = y2 + kTrebleLift * y3;
            energy += weighted * weighted;
        }
        auto& slot = window[slotIndex]; // the energy of sample i - 4800 until overwritten
        running += energy;
        // During the first 4800 samples the slots hold only their initial zeros, so there is
        // nothing to take out.
        if (i >= kLoudnessWindow)
            running -= slot;
        slot = energy;
        if (++slotIndex == window.size())
            slotIndex = 0;
        loudest = std::max (loudest, running);
    }

    // Divides by the full window even for shorter sounds, so a steady 50 ms sound reads 3 dB lower
    // than the same sound held for 100 ms. A silent buffer that has samples gives -200, not the
    // -120 of an empty one.
    return 10.0 * std::log10 (loudest / kLoudnessWindow / channels + 1e-20);
}
} // namespace drum
