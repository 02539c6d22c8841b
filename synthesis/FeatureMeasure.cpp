/*
 * Turns a rendered sound into a fixed-order list of numbers. measure mixes the buffer to mono,
 * finds the onset and hands both to measureKick or measureDrum. Each analysis window is placed in
 * samples from that onset, and windowRms lets a window run past the end of a short sound. The
 * helpers share no state, and each feature's meaning is its position in the list, so the order of
 * the push_back calls is part of the result.
 */
#include "synthesis/FeatureMeasure.h"

#include "synthesis/Biquad.h"
#include "synthesis/SynthBlocks.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::kRate;
using math::kTwoPi;

constexpr int kSamplesPerMs = 48;
constexpr int kShortest = 64;          // fewer samples are not measurable
constexpr double kSilentPeak = 1e-9;   // a peak at or below this is silence
constexpr double kOnsetShare = 0.0316; // the onset is the first sample 30 dB below the peak or louder
constexpr double kLevelFloor = -80.0;  // dB; levels are reported in twentieths, so the floor reads -4

using Mono = std::vector<double>;

// Root mean square of mono[start, end), the window clipped to the signal; 0 when nothing is left.
double windowRms (const Mono& mono, long start, long end) noexcept
{
    const long n = static_cast<long> (mono.size());
    start = std::max (start, 0L);
    end = std::min (end, n);
    if (end <= start)
        return 0.0;
    double sum = 0.0;
    for (long i = start; i < end; ++i)
        sum += mono[static_cast<size_t> (i)] * mono[static_cast<size_t> (i)];
    return std::sqrt (sum / static_cast<double> (end - start));
}

// A level against the reference in twentieths of a dB: log10 of the amplitude ratio, floored at -4.
double relativeLevel (double rms, double reference) noexcept
{
    // The 1e-9 keeps the logarithm finite for a silent window: that gives -180 dB, which the floor
    // raises to -80 and the division turns into -4. Half the reference gives -6.02 dB, so -0.301.
    return std::max (20.0 * std::log10 (rms / reference + 1e-9), kLevelFloor) / 20.0;
}

// Averages the channels, so equal channels keep their level and opposite ones cancel. The division
// happens in float before widening, which fixes the rounding of the result.
Mono monoMix (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const float divisor = channels >= 2 ? static_cast<float> (channels) : 1.0f;
    Mono mono (static_cast<size_t> (n), 0.0);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            mono[static_cast<size_t> (i)] += static_cast<double> (x[i] / divisor);
    }
    return mono;
}

// The loop leaves out the last index because that is also the fallback. A peak of 0 makes the
// threshold 0, so silence has its onset at sample 0. The signal must not be empty, which the
// length check in measure ensures.
long findOnset (const Mono& mono, double peak) noexcept
{
    const double threshold = kOnsetShare * peak;
    const long n = static_cast<long> (mono.size());
    for (long i = 0; i <= n - 2; ++i)
        if (std::abs (mono[static_cast<size_t> (i)]) >= threshold)
            return i;
    return n - 1;
}

// ---- kinds 1 to 5: envelope and spectrum ----

constexpr int kReferenceWindows = 15; // 4 ms windows every 2 ms over the first 32 ms
constexpr int kReferenceStep = 96;
constexpr int kReferenceLength = 192;
constexpr int kLevelTimesMs[] = { 10, 30, 60, 120, 250, 500 };
constexpr int kLevelLength = 480;

constexpr int kFftOrder = 12;
constexpr int kFftSize = 1 << kFftOrder;
constexpr double kBinHz = kRate / kFftSize; // 11.71875 Hz

struct Band
{
    double from, to; // lower bound inclusive, upper exclusive
};
// The bands touch without overlapping, so a bin falls into one at most: bin 17 (199.2 Hz) goes to
// the first, bin 18 (210.9 Hz) to the second. Bins below 20 Hz or from 20 kHz up count only in the
// total.
constexpr Band kBands[] = { { 20, 200 }, { 200, 500 }, { 500, 1500 }, { 1500, 4000 }, { 4000, 8000 }, { 8000, 20000 } };
constexpr int kBandCount = 6;

constexpr double kFlatFrom = 500.0, kFlatTo = 16000.0;
constexpr double kLowFrom = 100.0, kLowTo = 600.0;
constexpr double kLowPeakStart = 200.0;
constexpr double kLowestCentroid = 50.0;
constexpr double kTinyPower = 1e-20;

constexpr int kBurstWindows = 60; // 1 ms windows over the first 60 ms
constexpr double kBurstStepDb = 3.0;
constexpr double kFeatureQuarter = 0.25;

// Appends ten values: six band shares, then centroid, flatness, low peak and low peak prominence.
// They come from one Hann-windowed block of 4096 samples, about 85 ms from the onset; a shorter
// sound is padded with zeros.
void addSpectrumFeatures (const Mono& mono, long onset, Features& out)
{
    const long n = static_cast<long> (mono.size());
    // Twice the transform size, because the real-only transform works in place and leaves
    // interleaved real and imaginary parts.
    std::vector<float> spectrum (2 * kFftSize, 0.0f);
    for (long l = 0; l < kFftSize && onset + l < n; ++l)
    {
        const double hann = 0.5 - 0.5 * std::cos (kTwoPi * static_cast<double> (l) / (kFftSize - 1));
        spectrum[static_cast<size_t> (l)] = static_cast<float> (hann * mono[static_cast<size_t> (onset + l)]);
    }
    juce::dsp::FFT fft (kFftOrder);
    fft.performRealOnlyForwardTransform (spectrum.data(), false);

    double bands[kBandCount] = {};
    double logSum = 0.0, powerSum = 0.0, flatCount = 0.0;
    double lowSum = 0.0, lowCount = 0.0, lowMax = 0.0, lowPeakHz = kLowPeakStart;
    double total = kTinyPower, centroidSum = 0.0;

    // Bin 0 is skipped so that a constant offset does not count in the total or the centroid.
    for (int l = 1; l < kFftSize / 2; ++l)
    {
        const double f = l * kBinHz;
        const float magnitude = std::hypot (spectrum[static_cast<size_t> (2 * l)],
                                            spectrum[static_cast<size_t> (2 * l + 1)]);
        const double p = static_cast<double> (magnitude) * static_cast<double> (magnitude);

        for (int b = 0; b < kBandCount; ++b)
            if (f >= kBands[b].from && f < kBands[b].to)
                bands[b] += p;
        if (f >= kFlatFrom && f <= kFlatTo)
        {
            // Without the added power, one empty bin would make the sum minus infinity and the
            // geometric mean zero.
            logSum += std::log (p + kTinyPower);
            powerSum += p;
            flatCount += 1.0;
        }
        if (f >= kLowFrom && f <= kLowTo)
        {
            lowSum += p;
            lowCount += 1.0;
            // The strict comparison keeps the lower of two equal peaks, and leaves the 200 Hz
            // start value when the whole range is empty.
            if (p > lowMax)
            {
                lowMax = p;
                lowPeakHz = f;
            }
        }
        total += p;
        centroidSum += f * p;
    }

    // The root turns a share of power into a share of amplitude: a band holding a quarter of the
    // power gives 0.5.
    for (double band : bands)
        out.push_back (std::sqrt (band / total));
    out.push_back (std::log (std::max (centroidSum / total, kLowestCentroid)));
    // Flatness is the geometric mean of the powers over their arithmetic mean: powers 1 and 4 give
    // 2 / 2.5 = 0.8, an even spectrum gives 1.
    out.push_back (flatCount > 0.0 && powerSum > 0.0 ? std::exp (logSum / flatCount) / (powerSum / flatCount) : 0.0);
    out.push_back (std::log (lowPeakHz));
    // The peak is never below the mean, so this is zero or more; a peak of four times the mean
    // gives 0.25 ln 4 = 0.347.
    out.push_back (lowCount > 0.0 && lowSum > 0.0 ? kFeatureQuarter * std::log (lowMax / (lowSum / lowCount)) : 0.0);
}

// Attacks in the first 60 ms: a new one whenever the level climbs more than 3 dB out of a dip that
// itself began more than 3 dB below the last peak.
double countBursts (const Mono& mono, long onset)
{
    // The onset itself is the first burst. Levels of -10, -14, -16 and -12 dB enter a dip at -14,
    // lower the trough to -16 and leave it at -12, so they count two bursts and return 0.5.
    // Windows past the end read -240 dB and can only deepen a dip.
    int bursts = 1;
    bool inDip = false;
    double peak = -1e9, trough = 1e9;
    for (long w = 0; w < kBurstWindows; ++w)
    {
        const long start = onset + kSamplesPerMs * w;
        const double level = 20.0 * std::log10 (windowRms (mono, start, start + kSamplesPerMs) + 1e-12);
        if (inDip)
        {
            trough = std::min (level, trough);
            if (level > trough + kBurstStepDb)
            {
                ++bursts;
                inDip = false;
                // The peak restarts from the new attack, so the next dip is measured against this
                // burst and not against a louder earlier one.
                peak = level;
            }
        }
        else
        {
            peak = std::max (level, peak);
            if (level < peak - kBurstStepDb)
            {
                inDip = true;
                trough = level;
            }
        }
    }
    return kFeatureQuarter * bursts;
}

// Six levels, ten spectrum values and the burst count make the 17 features. The levels are
// relative to the loudest early window, so the overall gain of the sound hardly matters to them.
Features measureDrum (const Mono& mono, long onset)
{
    Features out;
    out.reserve (17);

    double reference = 1e-12;
    for (long m = 0; m < kReferenceWindows; ++m)
    {
        const long start = onset + kReferenceStep * m;
        reference = std::max (reference, windowRms (mono, start, start + kReferenceLength));
    }
    for (int t : kLevelTimesMs)
    {
        const long start = onset + static_cast<long> (kSamplesPerMs) * t;
        out.push_back (relativeLevel (windowRms (mono, start, start + kLevelLength), reference));
    }
    addSpectrumFeatures (mono, onset, out);
    out.push_back (countBursts (mono, onset));
    return out;
}

// ---- kind 0: pitch sweep and body ----

constexpr int kKickReferenceWindows = 12; // 10 ms windows every 5 ms over the first 65 ms
constexpr int kKickReferenceStep = 240;
constexpr int kKickReferenceLength = 480;
constexpr long kBodyFrom = 1440, kBodyTo = 7200; // 30 ms to 150 ms after the onset
constexpr int kBodyLowestHz = 25, kBodyHighestHz = 150;
constexpr double kBodyFallbackHz = 50.0;
constexpr int kHighestHarmonic = 6;
constexpr double kHarmonicScale = 10.0;
constexpr double kStartPitchFallback = 1.05;

constexpr double kStartLowPassHz = 800.0;
constexpr int kStartLowPasses = 4;
constexpr long kStartFrom = 48, kStartTo = 336; // 1 ms to 7 ms after the onset

constexpr double kSettleLowPassHz = 1200.0;
constexpr int kSettleLowPasses = 2;
// Windows of 8 ms, starting every 1 ms from 2 ms to 299 ms after the onset.
constexpr long kSettleFirst = 96, kSettleLast = 14352, kSettleStep = 48, kSettleLength = 384;
constexpr double kSettleFallbackMs = 1.0;

constexpr double kClickHz = 2500.0;
constexpr long kClickLength = 720; // the first 15 ms
constexpr double kToneLowHz = 2000.0, kToneHighHz = 7000.0;
constexpr long kToneFrom = 960, kToneTo = 9600; // 20 ms to 200 ms
constexpr double kTinyEnergy = 1e-14;
constexpr long kKickLevelStarts[] = { 2400, 4800, 9600, 19200 }; // 50, 100, 200 and 400 ms
constexpr long kKickLevelLength = 960;

// Goertzel's recurrence: the squared magnitude of the spectrum of x at one frequency, which need
// not lie on an FFT bin. It is not scaled by the length, so only powers from the same segment
// compare.
double goertzelPower (const Mono& x, double hz) noexcept
{
    const double g = 2.0 * std::cos (kTwoPi * hz / kRate);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x)
    {
        const double s = v + g * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - g * s1 * s2;
}

// The signal low-passed `passes` times in a row, each pass from the first sample with a cleared filter.
// Only the first `length` samples are needed, and a causal filter's early output never depends on later input.
Mono lowPassed (const Mono& mono, double cutoff, int passes, long length)
{
    Mono copy (mono.begin(), mono.begin() + std::clamp (length, 0L, static_cast<long> (mono.size())));
    for (int p = 0; p < passes; ++p)
    {
        Biquad filter;
        filter.lowPass (cutoff);
        for (double& v : copy)
            v = filter.process (v);
    }
    return copy;
}

// The rate of upward zero crossings among indexes [from, to), each crossing placed between its two
// samples; 0 with fewer than two crossings.
double crossingRate (const Mono& x, long from, long to) noexcept
{
    int count = 0;
    double first = 0.0, last = 0.0;
    // Starts at 1 at the earliest because the step reads the sample before. The upper end is not
    // checked here, so callers must keep it within the signal.
    for (long l = std::max (from, 1L); l < to; ++l)
    {
        const double before = x[static_cast<size_t> (l - 1)], now = x[static_cast<size_t> (l)];
        if (before < 0.0 && now >= 0.0)
        {
            // A straight line between the samples: -1 followed by 3 at index 10 crosses at 10 -
            // 3/4 = 9.25. The divisor is positive because the signs differ.
            const double at = static_cast<double> (l) - now / (now - before);
            if (count == 0)
                first = at;
            last = at;
            ++count;
        }
    }
    // N crossings span N - 1 periods: three crossings over 960 samples give 2 * 48000 / 960 = 100
    // Hz.
    if (count >= 2 && last > first)
        return (count - 1) * kRate / (last - first);
    return 0.0;
}

// The share of energy two cascaded low-pass sections at `cutoff` remove from mono[sumFrom, runTo),
// running the filters from sample 0.
double removedShare (const Mono& mono, double cutoff, long sumFrom, long runTo)
{
    // The filters also run over the samples before sumFrom, so they have settled on the signal
    // when summing begins. runTo must not exceed the signal length. An empty or nearly silent
    // range returns 0.
    Biquad first, second;
    first.lowPass (cutoff);
    second.lowPass (cutoff);
    double residual = 0.0, energy = 0.0;
    for (long i = 0; i < runTo; ++i)
    {
        const double x = mono[static_cast<size_t> (i)];
        const double y = second.process (first.process (x));
        if (i >= sumFrom)
        {
            residual += (x - y) * (x - y);
            energy += x * x;
        }
    }
    return energy > kTinyEnergy ? std::sqrt (residual / energy) : 0.0;
}

// The steps depend on each other: the body pitch comes first, the start pitch is held above it,
// and the settle time needs both.
Features measureKick (const Mono& mono, long onset)
{
    const long n = static_cast<long> (mono.size());

    double reference = 1e-9;
    for (long k = 0; k < kKickReferenceWindows; ++k)
    {
        const long start = onset + kKickReferenceStep * k;
        reference = std::max (reference, windowRms (mono, start, start + kKickReferenceLength));
    }

    double body = kBodyFallbackHz, harmonicRatio = 0.0;
    const long bodyStart = onset + kBodyFrom;
    // Negative when the sound ends less than 30 ms after the onset; the signed type lets the next
    // test reject that and keep the fallbacks.
    const long bodyLength = std::min (onset + kBodyTo, n) - bodyStart;
    if (bodyLength > 64)
    {
        Mono segment (static_cast<size_t> (bodyLength));
        for (long i = 0; i < bodyLength; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (kTwoPi * static_cast<double> (i) /
                                                      static_cast<double> (bodyLength - 1));
            segment[static_cast<size_t> (i)] = hann * mono[static_cast<size_t> (bodyStart + i)];
        }
        double best = 0.0;
        // Tries every whole hertz. Equal powers keep the lower pitch, and silence keeps the 50 Hz
        // fallback.
        for (int f = kBodyLowestHz; f <= kBodyHighestHz; ++f)
        {
            const double power = goertzelPower (segment, f);
            if (power > best)
            {
                best = power;
                body = f;
            }
        }
        double harmonics = 0.0;
        for (int h = 2; h <= kHighestHarmonic; ++h)
            harmonics += goertzelPower (segment, h * body);
        // Harmonics 2 to 6 together holding 1 % of the body's power give 10 * 0.1 = 1.
        harmonicRatio = best > 0.0 ? kHarmonicScale * std::sqrt (harmonics / best) : 0.0;
    }

    const long startTo = std::min (onset + kStartTo, n);
    const Mono startCopy = lowPassed (mono, kStartLowPassHz, kStartLowPasses, startTo);
    // The range is 6 ms long, so a pitch below about 167 Hz cannot cross upward twice in it and
    // reads 0.
    const double rate = crossingRate (startCopy, onset + kStartFrom, startTo);
    // Keeps the start above the body in either case; with a 50 Hz body the fallback is 52.5 Hz.
    const double startPitch = rate > body ? rate : kStartPitchFallback * body;

    double settleMs = kSettleFallbackMs;
    // The geometric mean lies halfway in musical pitch: a sweep from 200 to 50 Hz counts as
    // settled at 100 Hz.
    const double settled = std::sqrt (startPitch * body);
    const Mono settleCopy = lowPassed (mono, kSettleLowPassHz, kSettleLowPasses,
                                       std::min (onset + kSettleLast + kSettleLength, n));
    // The second condition keeps each window inside the signal. Windows with fewer than two
    // crossings read 0 and are passed over.
    for (long s = onset + kSettleFirst; s <= onset + kSettleLast && s + kSettleLength < n; s += kSettleStep)
    {
        const double windowRate = crossingRate (settleCopy, s, s + kSettleLength);
        if (windowRate > 0.0 && windowRate <= settled)
        {
            // The time is the middle of the window: the first one, 96 samples after the onset,
            // gives (96 + 192) / 48 = 6 ms.
            settleMs = static_cast<double> (s - onset + kSettleLength / 2) / kSamplesPerMs;
            break;
        }
    }

    const double click = removedShare (mono, kClickHz, onset, std::min (onset + kClickLength, n));
    // Both ends are capped, so a sound that stops before 20 ms gets an empty range and a share of
    // 0.
    const long toneFrom = std::min (onset + kToneFrom, n), toneTo = std::min (onset + kToneTo, n);
    const double toneLow = removedShare (mono, kToneLowHz, toneFrom, toneTo);
    const double toneHigh = removedShare (mono, kToneHighHz, toneFrom, toneTo);

    Features out;
    out.reserve (11);
    // The logarithms need positive values: the body is at least 25 Hz, the start pitch lies above
    // it and the settle time is at least 1 ms.
    out.push_back (std::log (startPitch));
    out.push_back (std::log (body));
    out.push_back (std::log (settleMs));
    for (long start : kKickLevelStarts)
        out.push_back (relativeLevel (windowRms (mono, onset + start, onset + start + kKickLevelLength), reference));
    out.push_back (click);
    out.push_back (std::log (1.0 + harmonicRatio));
    out.push_back (toneLow);
    out.push_back (toneHigh);
    return out;
}
} // namespace

Features measure (int kind, const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumSamples() < kShortest)
        return {};

    const Mono mono = monoMix (buffer);
    double peak = 0.0;
    for (double v : mono)
        peak = std::max (peak, std::abs (v));
    if (kind != 0 && ! (peak > kSilentPeak))
        return {};

    // The peak was taken from the same mono mix that is searched here, so the threshold fits the
    // signal even where channels partly cancel.
    const long onset = findOnset (mono, peak);
    return kind == 0 ? measureKick (mono, onset) : measureDrum (mono, onset);
}
} // namespace drum
