#include "samples/ResynthFrame.h"
#include <algorithm>
#include <cmath>
#include "samples/SpectralMath.h"
#include "samples/SpectralPeaks.h"

namespace resynth
{
namespace
{
constexpr double kLogFloor = 0.000000000001;
constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
constexpr double kTonalSpanDb = 12.0;             // 6 dB over the background is noise, 18 dB is a tone
constexpr double kTonalOffset = 0.5;
constexpr int kBackgroundReach = 12;
constexpr int kPeakCore = 3;
constexpr double kBackgroundWidening = 0.04;
constexpr double kDensityEverything = 0.999;
constexpr double kMaskFollow = 0.4;
constexpr double kSnapNeutral = 0.001;

// Complex product without the library's checks for infinities.
std::complex<double> times (std::complex<double> a, std::complex<double> b)
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

// Unit vector of a complex value's phase; (1, 0) for an empty value, whose phase counts as 0.
std::complex<double> unitOf (std::complex<double> z)
{
    const double m = std::sqrt (z.real() * z.real() + z.imag() * z.imag());
    return m > 0.0 ? std::complex<double> (z.real() / m, z.imag() / m) : std::complex<double> (1.0, 0.0);
}

// How far a peak's phase advance over one hop departs from that of its bin's centre frequency, wrapped
// to -pi..pi: arg X2 - arg X1 - expected, taken as the phase of X2 conj(X1) turned back by the expected
// advance, which is an eighth of a turn per bin.
double advanceDeviation (std::complex<double> x1, std::complex<double> x2, int bin)
{
    constexpr double r = 0.70710678118654752440;
    static const std::complex<double> kTurnsBack[8] = { { 1.0, 0.0 },  { r, -r }, { 0.0, -1.0 }, { -r, -r },
                                                        { -1.0, 0.0 }, { -r, r }, { 0.0, 1.0 },  { r, r } };
    const bool empty1 = x1.real() == 0.0 && x1.imag() == 0.0;
    const bool empty2 = x2.real() == 0.0 && x2.imag() == 0.0;
    if (empty1 || empty2)
    {
        const double expected = kTwoPi * bin * kHop / kFrameSize;
        return princarg (phaseOf (x2.real(), x2.imag()) - phaseOf (x1.real(), x1.imag()) - expected);
    }
    const auto z = times (times (x2, std::conj (x1)), kTurnsBack[bin & 7]);
    return std::atan2 (z.imag(), z.real());
}

// How far a peak stands out from the mean log level of its neighbourhood (without its own core), as
// 0 (6 dB or less over it: noise) to 1 (18 dB or more: a tone).
double tonalityOf (const ResynthState& state, int p)
{
    const auto& logMag = state.logMag;
    const auto& q = state.logPrefix;
    const int wd = (int) (kBackgroundWidening * p);
    const int lo = std::max (p - wd - kBackgroundReach, 0);
    const int hi = std::min (p + wd + kBackgroundReach, kLastBin);
    const int inner0 = std::max (p - kPeakCore, lo);
    const int inner1 = std::min (p + kPeakCore, hi);
    const int count = (hi - lo) - (inner1 - inner0);
    const double background = count >= 1 ? ((q[(size_t) hi + 1] - q[(size_t) lo]) -
                                            (q[(size_t) inner1 + 1] - q[(size_t) inner0])) /
                                               count
                                         : logMag[(size_t) p];
    return std::clamp ((logMag[(size_t) p] - background) * kDbPerNeper / kTonalSpanDb - kTonalOffset, 0.0, 1.0);
}

// Keeps the regions of the strongest max(nearest(n^density), 1) of n peaks; the kept set follows over
// frames by 40 % of the remaining difference and jumps on a transient frame.
void updateDensityMask (const AnalysisFrame& frame, const Controls& controls, ResynthState& state)
{
    const auto& peaks = state.peaks;
    const int n = (int) peaks.size();
    const int keep = std::max (nearest (std::pow ((double) n, controls.densityKept)), 1);
    const int rank = std::min (keep, n) - 1;

    state.peakMags.resize ((size_t) n);
    for (int j = 0; j < n; ++j)
        state.peakMags[(size_t) j] = frame.mag[(size_t) peaks[(size_t) j]];
    std::nth_element (state.peakMags.begin(), state.peakMags.begin() + rank, state.peakMags.end(),
                      std::greater<double>());
    const double threshold = state.peakMags[(size_t) rank];

    for (int j = 0; j < n; ++j)
    {
        const auto region = peakRegion (peaks, j);
        const double kept = frame.mag[(size_t) peaks[(size_t) j]] >= threshold ? 1.0 : 0.0;
        std::fill (state.mask.begin() + region.first, state.mask.begin() + region.last + 1, kept);
    }
    for (int k = 0; k < kHalfBins; ++k)
    {
        auto& s = state.smoothMask[(size_t) k];
        s = frame.transient ? state.mask[(size_t) k] : s + kMaskFollow * (state.mask[(size_t) k] - s);
    }
}
} // namespace

void resynthFrame (const AnalysisFrame& frame, const Controls& controls, const TimeMap& map, int length,
                   ResynthState& state, std::complex<double>* out)
{
    const bool copyPhases = ! controls.pitchShifting &&
                            (frame.first || nearUnitRate (map.outPos, frame.centre, length));
    const bool holdPhase = frame.transient || copyPhases;
    const bool thinning = controls.densityKept < kDensityEverything;

    state.logPrefix[0] = 0.0;
    for (int k = 0; k < kHalfBins; ++k)
    {
        state.logMag[(size_t) k] = std::log (frame.mag[(size_t) k] + kLogFloor);
        state.logPrefix[(size_t) k + 1] = state.logPrefix[(size_t) k] + state.logMag[(size_t) k];
    }
    findPeaks (frame.mag.data(), state.peaks);

    if (controls.formantActive)
    {
        spectralEnvelope (state.logMag.data(), controls.lifterOrder, state.envelope.data(), state.envelopeScratch);
        for (int d = 1; d < kLastBin; ++d)
            state.formant[(size_t) d] = formantGain (state.envelope.data(), d, controls.envelopeRatio,
                                                     controls.pitchRatio);
    }
    if (thinning)
        updateDensityMask (frame, controls, state);

    std::fill (out, out + kHalfBins, std::complex<double>());
    const auto& peaks = state.peaks;
    for (int j = 0; j < (int) peaks.size(); ++j)
    {
        const int p = peaks[(size_t) j];
        const double expected = kTwoPi * p * kHop / kFrameSize;
        const double frequency = (expected + advanceDeviation (frame.x1 (p), frame.x2 (p), p)) / kHop *
                                 controls.sampleRate / kTwoPi;
        const double shiftedFrequency = controls.pitchRatio * frequency;
        const int shift = controls.pitchShifting ? nearest ((shiftedFrequency - frequency) / controls.binHz) : 0;

        const double tonal = tonalityOf (state, p);
        const double gain = tonal * controls.tonalGain + (1.0 - tonal) * controls.noisyGain;

        // Every bin of the region gets phase phase1[j] - phase1[p] + peakPhase: X1[j] scaled to its new
        // magnitude and turned by peakPhase - phase1[p]. The turn is 0 while phases are held (peakPhase is
        // then the peak's own analysis phase); otherwise peakPhase is the output bin's previous phase
        // advanced at the shifted frequency over one hop.
        std::complex<double> turn (1.0, 0.0);
        if (! holdPhase && p + shift >= 0 && p + shift <= kLastBin)
        {
            const double advance = shiftedFrequency * kTwoPi / controls.sampleRate * kHop;
            const std::complex<double> step (std::cos (advance), std::sin (advance));
            turn = times (times (step, unitOf (state.previous[(size_t) (p + shift)])),
                          std::conj (unitOf (frame.x1 (p))));
        }
        const double c = turn.real(), s = turn.imag();

        const auto region = peakRegion (peaks, j);
        const int from = std::max (region.first, 1 - shift);
        const int to = std::min (region.last, kLastBin - 1 - shift);
        for (int bin = from; bin <= to; ++bin)
        {
            const int d = bin + shift;
            double scale = gain;
            if (thinning)
                scale *= state.smoothMask[(size_t) bin];
            if (controls.formantActive)
                scale *= state.formant[(size_t) d];
            const auto x = frame.x1 (bin);
            const double re = x.real() * scale, im = x.imag() * scale;
            out[d] += std::complex<double> (re * c - im * s, re * s + im * c);
        }
    }

    std::copy (out, out + kHalfBins, state.previous.begin());
}

bool snapActive (const Controls& controls) { return std::abs (controls.snapAmount) > kSnapNeutral; }

std::vector<double> snapGains (const std::vector<int>& onsets, const TimeMap& map, int outLen, const Controls& controls)
{
    std::vector<double> g ((size_t) std::max (outLen, 0), 1.0);
    if (! snapActive (controls))
        return g;
    for (const int o : onsets)
    {
        const int start = nearest (map.outPos[(size_t) o]);
        const int end = std::min (start + controls.snapSpan, outLen);
        for (int n = std::max (start, 0); n < end; ++n)
            g[(size_t) n] = std::max (g[(size_t) n] + controls.snapAmount * std::exp ((start - n) / controls.snapTau),
                                      0.0);
    }
    return g;
}
} // namespace resynth
