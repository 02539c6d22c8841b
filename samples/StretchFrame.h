#pragma once
#include "samples/GatedFrame.h"
#include "samples/TimeMap.h"

// The frame synthesis of a plain stretch: the analysis magnitudes with phases that either copy the
// analysis or, where the local rate departs from 1, advance each spectral peak by its measured frequency
// and lock the bins around it to the peak (identity phase locking).
namespace resynth
{
// One channel's phase memory. The previous frame's phases are kept in the form they were made from and
// worked out only for the bins the next frame reads, the spectral peaks.
struct StretchState
{
    Spectrum previous = Spectrum ((size_t) kHalfBins); // the previous frame's analysis spectrum
    std::vector<double> ownerAnalysisPhase = std::vector<double> ((size_t) kHalfBins, 0.0);
    std::vector<double> ownerPhase = std::vector<double> ((size_t) kHalfBins, 0.0);
    bool previousCopied = true;
    std::vector<int> peaks;

    // The phase the previous frame gave bin k.
    double previousPhase (int k) const;
};

// Writes the half spectrum (kHalfBins bins, DC and Nyquist included) of the frame's synthesis.
void stretchFrame (const AnalysisFrame& frame, const TimeMap& map, int length, StretchState& state,
                   std::complex<double>* out);
} // namespace resynth
