/*
 * Turns the newest samples of a spectrum tap into one falling dB level per pixel column. update
 * copies the samples out of the ring, applies the window, transforms them and reads each column's
 * magnitude through the bin positions that placeColumns worked out. Those positions are kept until
 * the width, the area or the sample rate changes. clear() empties the columns, which makes the
 * next update start them afresh.
 */
#include "ui/panels/Analyzer.h"
#include <cmath>

#include "ui/panels/BoxGraphics.h"
#include "platform/RelaxedOrder.h"

namespace
{
constexpr int kBins = boxgfx::Analyzer::kSize / 2; // 2048 bins above DC, 2049 with it
// The transform gives a full-scale sine half of 4096, and the window's mean of about 0.5 halves
// that again: 1024.
constexpr float kFullScale = (float) kBins / 2.0f; // a full-scale sine's peak under the Hann window
// Stands in for a rate of zero or one too low, so that binHz stays a usable divisor.
constexpr float kLowestRate = 8000.0f;
constexpr float kFallDbPerSecond = 40.0f, kLongestStep = 0.1f;
constexpr float kTiltDbPerOctave = 3.0f; // a mix's falling spectrum drawn about level
} // namespace

boxgfx::Analyzer::Analyzer() : window ((size_t) kSize), fftData ((size_t) (2 * kSize), 0.0f)
{
    for (int i = 0; i < kSize; ++i)
        window[(size_t) i] = 0.5f -
                             0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (kSize - 1));
}

void boxgfx::Analyzer::clear()
{
    columns.clear();
    visible = false;
}

void boxgfx::Analyzer::placeColumns (juce::Rectangle<float> area, float binHz)
{
    placedArea = area;
    placedBinHz = binHz;
    for (size_t i = 0; i < bins.size(); ++i)
    {
        auto& column = bins[i];
        const float px = area.getX() + (float) i;
        const float hz = frequencyAt (area, px);
        const float lo = frequencyAt (area, px - 0.5f) / binHz, hi = frequencyAt (area, px + 0.5f) / binHz;
        // Level at 1 kHz, 3 dB up at 2 kHz and 3 dB down at 500 Hz.
        column.tiltDb = kTiltDbPerOctave * std::log2 (hz / 1000.0f);
        if (hi - lo < 1.0f)
        {
            // A column narrower than a bin: between the two bins around its centre.
            const float position = hz / binHz;
            // At 48 kHz a bin is 11.72 Hz wide, so 100 Hz is position 8.53: bin 8 and 0.53 of the
            // way to bin 9. The limit of kBins - 1 keeps below + 1 on the last bin.
            column.below = juce::jlimit (0, kBins - 1, (int) position);
            column.fraction = juce::jlimit (0.0f, 1.0f, position - (float) column.below);
        }
        else
        {
            column.below = -1;
            // A span of at least one bin holds a whole bin number, so first is no greater than
            // last, except past half the sample rate, where the column reads nothing.
            column.first = juce::jmax (0, (int) std::ceil (lo));
            column.last = juce::jmin (kBins, (int) std::floor (hi));
        }
    }
}

bool boxgfx::Analyzer::update (const SpectrumTap& tap, juce::Rectangle<float> area, float dt)
{
    // One more than the width, so that both edges have a column: 180 wide gives 181.
    const size_t count = (size_t) (int) area.getWidth() + 1;
    const float binHz = juce::jmax (tap.sampleRate.load (relaxed), kLowestRate) / (float) kSize;
    if (columns.size() != count)
    {
        columns.assign (count, kClearedDb);
        bins.resize (count);
        // No real binHz is 0, so this forces placeColumns to fill the resized bins.
        placedBinHz = 0.0f;
    }
    if (area != placedArea || binHz != placedBinHz)
        placeColumns (area, binHz);

    // The newest samples, oldest first; the audio thread may write on meanwhile, which only blurs a frame.
    const int start = (tap.writeIndex.load (relaxed) - kSize + SpectrumTap::kRingSize) & (SpectrumTap::kRingSize - 1);
    for (int i = 0; i < kSize; ++i)
        fftData[(size_t) i] = tap.ring[(start + i) & (SpectrumTap::kRingSize - 1)].load (relaxed);
    juce::FloatVectorOperations::multiply (fftData.data(), window.data(), kSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);
    std::fill (fftData.begin() + kBins + 1, fftData.end(), 0.0f);
    const float* magnitude = fftData.data();

    // A step of 0.05 s lets a column fall 2 dB. After a stall the fall is held to 4 dB, and a
    // negative dt counts as none.
    const float fall = kFallDbPerSecond * juce::jmin (juce::jmax (dt, 0.0f), kLongestStep);
    bool showing = false;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& place = bins[i];
        float m = 0.0f;
        if (place.below >= 0)
            m = magnitude[place.below] + (magnitude[place.below + 1] - magnitude[place.below]) * place.fraction;
        else
            for (int k = place.first; k <= place.last; ++k)
                m = juce::jmax (m, magnitude[k]);
        // The small addend keeps the logarithm finite: silence reads -180 dB before the tilt, and
        // a magnitude of 1024 reads 0 dB.
        const float level = 20.0f * std::log10 (m / kFullScale + 1.0e-9f) + place.tiltDb;
        auto& column = columns[i];
        column = juce::jmax (column - fall, level);
        showing = showing || column > kFloorDb;
    }
    // The old flag is kept for the result, so the update in which the last column sinks to the
    // floor still asks for the repaint that erases it.
    const bool wasVisible = visible;
    visible = showing;
    return wasVisible || showing;
}
