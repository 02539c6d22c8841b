#include "samples/StretchFrame.h"
#include "samples/SpectralMath.h"
#include "samples/SpectralPeaks.h"

namespace resynth
{
double StretchState::previousPhase (int k) const
{
    const auto& x = previous[(size_t) k];
    const double analysisPhase = phaseOf (x.real(), x.imag());
    if (previousCopied)
        return analysisPhase;
    return analysisPhase - ownerAnalysisPhase[(size_t) k] + ownerPhase[(size_t) k];
}

void stretchFrame (const AnalysisFrame& frame, const TimeMap& map, int length, StretchState& state,
                   std::complex<double>* out)
{
    const bool copy = frame.first || frame.transient || nearUnitRate (map.outPos, frame.centre, length);

    if (copy)
    {
        // Every bin keeps its analysis phase, so the synthesis is the analysis spectrum itself.
        for (int k = 0; k < kHalfBins; ++k)
            out[k] = frame.x1 (k);
    }
    else
    {
        findPeaks (frame.mag.data(), state.peaks);
        const auto& peaks = state.peaks;
        for (int j = 0; j < (int) peaks.size(); ++j)
        {
            const int p = peaks[(size_t) j];
            const double expected = kTwoPi * p * kHop / kFrameSize;
            const double analysisPhase = phaseOf (frame.x1 (p).real(), frame.x1 (p).imag());
            const double laterPhase = phaseOf (frame.x2 (p).real(), frame.x2 (p).imag());
            const double peakPhase = state.previousPhase (p) + expected +
                                     princarg (laterPhase - analysisPhase - expected);

            // Each bin of the peak's region turns by the same angle as the peak: phase[k] = phase1[k] -
            // phase1[p] + peakPhase, with magnitude mag1[k], is X1[k] turned by peakPhase - phase1[p].
            const double turn = peakPhase - analysisPhase;
            const double c = std::cos (turn), s = std::sin (turn);
            const auto region = peakRegion (peaks, j);
            for (int k = region.first; k <= region.last; ++k)
            {
                const auto x = frame.x1 (k);
                out[k] = { x.real() * c - x.imag() * s, x.real() * s + x.imag() * c };
                state.ownerAnalysisPhase[(size_t) k] = analysisPhase;
                state.ownerPhase[(size_t) k] = peakPhase;
            }
        }
    }

    // previousPhase reads these for the next frame.
    for (int k = 0; k < kHalfBins; ++k)
        state.previous[(size_t) k] = frame.x1 (k);
    state.previousCopied = copy;
}
} // namespace resynth
