#include "samples/SpectralEnvelope.h"
#include <algorithm>
#include <cmath>
#include "samples/GatedFrame.h"
#include "samples/SpectralMath.h"
#include "samples/SpectralTransform.h"

namespace resynth
{
namespace
{
constexpr int kPasses = 4;
constexpr double kFloorBelowPeak = 6.907755278982139; // 60 dB in natural-log units
constexpr int kTaperedCoefficients = 4;
constexpr double kFallPerBinPastNyquist = 0.125;
constexpr double kLeastGainLog = -2.76;
constexpr double kMostGainLog = 2.07;

// Running maximum of logMag over k - w .. k + w (clipped to the spectrum), never below floorLevel. The
// spectrum is padded with the floor to whole blocks of 2w + 1 bins; then every window covers the end of
// one block and the start of the next, and its maximum is the larger of a maximum from the window's
// start to its block's end and one from the next block's start to the window's end.
void runningMaximum (const double* logMag, int w, double floorLevel, double* out, std::vector<double>& scratch)
{
    const int span = 2 * w + 1;
    const int padded = ((kHalfBins + 2 * w + span - 1) / span) * span;
    scratch.resize (3 * (size_t) padded);
    double* x = scratch.data();
    double* fromStart = x + padded;     // maximum from the block's start to i
    double* toEnd = fromStart + padded; // maximum from i to the block's end
    for (int i = 0; i < padded; ++i)
    {
        const int k = i - w;
        x[i] = (k >= 0 && k < kHalfBins) ? std::max (logMag[k], floorLevel) : floorLevel;
    }
    for (int b = 0; b < padded; b += span)
    {
        fromStart[b] = x[b];
        for (int i = b + 1; i < b + span; ++i)
            fromStart[i] = std::max (fromStart[i - 1], x[i]);
        toEnd[b + span - 1] = x[b + span - 1];
        for (int i = b + span - 2; i >= b; --i)
            toEnd[i] = std::max (toEnd[i + 1], x[i]);
    }
    for (int k = 0; k < kHalfBins; ++k)
        out[k] = std::max (toEnd[k], fromStart[k + span - 1]); // padded window k .. k + 2w
}

double lifterWeight (int n, int order)
{
    if (n <= order - kTaperedCoefficients)
        return 1.0;
    return 0.5 + 0.5 * std::cos (kPi * (n - order + kTaperedCoefficients) / (kTaperedCoefficients + 1));
}
} // namespace

void spectralEnvelope (const double* logMag, int lifterOrder, double* env, EnvelopeScratch& s)
{
    s.start.resize ((size_t) kHalfBins);
    s.target.resize ((size_t) kHalfBins);
    s.cepstrum.resize ((size_t) kHalfBins);

    const double peak = *std::max_element (logMag, logMag + kHalfBins);
    lifterOrder = std::clamp (lifterOrder, 1, kHalfBins - 2);
    const int w = kFrameSize / (2 * lifterOrder);
    runningMaximum (logMag, w, peak - kFloorBelowPeak, s.start.data(), s.transform);
    std::copy (s.start.begin(), s.start.end(), s.target.begin());

    // The log spectrum is real and even, and so is its cepstrum: both transforms are transforms of even
    // sequences, half the work of real ones. Only the first lifterOrder + 1 cepstral coefficients survive.
    s.lifter.resize ((size_t) lifterOrder + 1);
    s.lifter[0] = 1.0 / kFrameSize;
    for (int n = 1; n <= lifterOrder; ++n)
        s.lifter[(size_t) n] = lifterWeight (n, lifterOrder) / kFrameSize;

    const int coefficients = lifterOrder + 1;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        evenTransform (s.target.data(), kFrameSize / 2, kHalfBins, s.cepstrum.data(), coefficients, s.transform);
        for (int n = 0; n < coefficients; ++n)
            s.cepstrum[(size_t) n] *= s.lifter[(size_t) n];
        evenTransform (s.cepstrum.data(), kFrameSize / 2, coefficients, env, kHalfBins, s.transform);
        for (int k = 0; k < kHalfBins; ++k)
            s.target[(size_t) k] = std::max (env[k], s.start[(size_t) k]);
    }

    int firstMaximum = kLastBin;
    for (int k = 1; k < kLastBin; ++k)
        if (env[k] > env[k + 1])
        {
            firstMaximum = k;
            break;
        }
    std::fill (env, env + firstMaximum, env[firstMaximum]);
}

std::vector<double> spectralEnvelope (const double* logMag, int lifterOrder)
{
    std::vector<double> env ((size_t) kHalfBins);
    EnvelopeScratch scratch;
    spectralEnvelope (logMag, lifterOrder, env.data(), scratch);
    return env;
}

double envelopeAt (const double* env, double x)
{
    if (x >= kLastBin)
        return env[kLastBin] - kFallPerBinPastNyquist * (x - kLastBin);
    const int i = std::max ((int) std::floor (x), 0);
    const double t = std::clamp (x - i, 0.0, 1.0);
    return env[i] + (env[i + 1] - env[i]) * t;
}

double formantGain (const double* env, int d, double envelopeRatio, double pitchRatio)
{
    const double diff = envelopeAt (env, d / envelopeRatio) - envelopeAt (env, d / pitchRatio);
    return std::exp (std::clamp (diff, kLeastGainLog, kMostGainLog));
}
} // namespace resynth
