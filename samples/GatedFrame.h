#pragma once
#include "samples/SpectralMath.h"
#include "samples/SpectralTransform.h"

// Analysis frames of the resynthesis: windowed stretches of a channel around a fractional input position,
// cut off at the onsets on either side so that no frame mixes material from both sides of an attack.
namespace resynth
{
constexpr int kFrameSize = 2048;
constexpr int kHalfBins = kFrameSize / 2 + 1;
constexpr int kLastBin = kHalfBins - 1;
constexpr int kHop = 256;

// Input samples [lo, hi) of a frame of windowSize samples around centre: the window starts at
// nearest(centre) - windowSize / 2, and ends early at the first cut after the centre and starts late at
// the last cut at or before it, each only when that cut lies inside the window. cuts ascend; may be null.
struct FrameGate
{
    int start = 0;
    int lo = 0;
    int hi = 0;
};
FrameGate gateAround (double centre, int windowSize, const std::vector<double>* cuts);

// Forward transform (size points) of x around centre, windowed and gated; samples outside the gate or
// outside x are zero.
Spectrum frameAt (const std::vector<float>& x, double centre, const std::vector<double>& window, int size,
                  const std::vector<double>* cuts);

// The two analysis frames of one output frame, at centre and one hop later, with the frame-size window,
// computed together in one complex transform. Writes the half spectra (kHalfBins bins each).
struct FramePair
{
    Spectrum first = Spectrum ((size_t) kHalfBins);
    Spectrum second = Spectrum ((size_t) kHalfBins);
    Spectrum scratch = Spectrum ((size_t) kFrameSize);
};
void framePairAt (const std::vector<float>& x, double centre, const std::vector<double>& window,
                  const std::vector<double>* cuts, FramePair& pair);

// What a frame synthesis gets of one output frame: the two analysis spectra (X1 at the input position,
// X2 one hop later), the magnitudes of X1, the input position, whether the frame starts the channel and
// whether it is the first one past a cut (or the first of the channel).
struct AnalysisFrame
{
    FramePair spectra;
    std::vector<double> mag = std::vector<double> ((size_t) kHalfBins);
    double centre = 0.0;
    bool first = true;
    bool transient = true;

    const std::complex<double>& x1 (int k) const { return spectra.first[(size_t) k]; }
    const std::complex<double>& x2 (int k) const { return spectra.second[(size_t) k]; }
};

// True when the time map's rate at the frame's input position is within 0.08 of 1, so the frame can
// keep its analysis phases.
bool nearUnitRate (const std::vector<double>& outPos, double centre, int length);
} // namespace resynth
