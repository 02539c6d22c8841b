/*
 * Builds synthetic signals and measures them. Some builders return a new vector and others add to
 * an existing one, so tones, bursts and harmonics can be layered before a measurement reads the
 * result. The measurements index the vector directly, so the caller keeps the range it passes
 * inside it.
 */
#include "support/TestSignals.h"
#include <cmath>
#include "samples/SpectralTransform.h"

namespace kelvotest
{
int samplesAt (double seconds, double rate) { return (int) std::lround (seconds * rate); }

std::vector<float> sineWave (double frequency, int length, double amplitude, double rate, double phase)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (kTwoPi * frequency * i / rate + phase));
    return x;
}

void addNoiseBurst (std::vector<float>& x, int start, double amplitude, double decaySeconds, double seconds, int seed,
                    double rate)
{
    juce::Random random (seed);
    // A burst that would run past the vector is cut at its end; start itself must be 0 or more.
    const int end = std::min ((int) x.size(), start + samplesAt (seconds, rate));
    for (int i = start; i < end; ++i)
        x[(size_t) i] += (float) (amplitude * (2.0 * random.nextDouble() - 1.0) *
                                  std::exp (-(i - start) / (decaySeconds * rate)));
}

void addToneBurst (std::vector<float>& x, int start, double frequency, double amplitude, double decaySeconds,
                   double rate)
{
    for (int i = start; i < (int) x.size(); ++i)
    {
        const double t = (i - start) / rate;
        x[(size_t) i] += (float) (amplitude * std::sin (kTwoPi * frequency * t) * std::exp (-t / decaySeconds));
    }
}

void addHarmonics (std::vector<float>& x, double f0, double maxHz, const std::function<double (double)>& level,
                   double rate)
{
    // f0 must be positive for the loop to end. The limit is exclusive: with f0 = 100 and maxHz =
    // 300, only 100 and 200 Hz are added.
    for (int k = 1; k * f0 < maxHz; ++k)
    {
        const double f = k * f0;
        const double a = level (f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += (float) (a * std::sin (kTwoPi * f * (double) i / rate + 0.7 * k));
    }
}

juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels)
{
    // The first channel sets the length, so the others need at least as many samples.
    const int length = channels.empty() ? 0 : (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int c = 0; c < (int) channels.size(); ++c)
        buffer.copyFrom (c, 0, channels[(size_t) c].data(), length);
    return buffer;
}

std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const float* data = buffer.getReadPointer (channel);
    return std::vector<float> (data, data + buffer.getNumSamples());
}

double strongestFrequency (const std::vector<float>& x, int from, int count, double rate, double lowHz, double highHz)
{
    constexpr int kSize = 1 << 18;
    resynth::Spectrum spectrum ((size_t) kSize);
    for (int i = 0; i < count && i < kSize; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (kTwoPi * i / count);
        spectrum[(size_t) i] = x[(size_t) (from + i)] * w;
    }
    resynth::fft (spectrum, false);

    // The tiny offset keeps the logarithm finite for a bin that holds nothing.
    auto level = [&] (int k) { return std::log (std::abs (spectrum[(size_t) k]) + 1e-30); };
    // Both limits leave a neighbour on each side of the peak for the interpolation, and the upper
    // one also tames the default highHz of 1e9.
    const int first = std::max (1, (int) std::ceil (lowHz * kSize / rate));
    const int last = (int) std::min (kSize / 2 - 2.0, highHz * kSize / rate);
    int best = first;
    for (int k = first; k <= last; ++k)
        if (std::abs (spectrum[(size_t) k]) > std::abs (spectrum[(size_t) best]))
            best = k;
    // A parabola through the log levels of the peak and its neighbours puts the top between bins.
    // Levels of -1, 0 and -0.5 give 0.5 * -0.5 / -1.5, so the peak moves up by a sixth of a bin.
    const double a = level (best - 1), b = level (best), c = level (best + 1);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * rate / kSize;
}

double amplitudeAt (const std::vector<float>& x, int from, int count, double frequency, double rate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (kTwoPi * i / count);
        const double angle = kTwoPi * frequency * (from + i) / rate;
        re += x[(size_t) (from + i)] * w * std::cos (angle);
        im -= x[(size_t) (from + i)] * w * std::sin (angle);
        windowSum += w;
    }
    // Dividing by the window's sum undoes its loss of level, and the 2 restores the half of a real
    // sine that lies at the negative frequency. count must be at least 2, as the first weight is
    // zero.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double meanSquare (const std::vector<float>& x, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return sum / std::max (count, 1);
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    double largest = 0.0;
    for (int i = from; i < to; ++i)
        largest = std::max (largest, (double) std::abs (a[(size_t) i] - b[(size_t) i]));
    return largest;
}
} // namespace kelvotest
