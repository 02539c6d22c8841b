#pragma once
#include "samples/GatedFrame.h"
#include "samples/ResynthSettings.h"
#include "samples/SpectralEnvelope.h"
#include "samples/TimeMap.h"

// The frame synthesis of resynthesis: each frame is rebuilt from its spectral peaks. Every peak carries
// the bins of its region, weighted by how tonal the peak is (body against air), thinned by the density
// control, moved by whole bins for the pitch shift while their phase advances at the shifted frequency,
// and corrected by the formant gain. The snap gains then shape the level right after each onset.
namespace resynth
{
// One channel's state, plus the working memory its frames reuse.
struct ResynthState
{
    Spectrum previous = Spectrum ((size_t) kHalfBins); // the previous frame's synthesis; its phases are read lazily
    std::vector<double> mask = std::vector<double> ((size_t) kHalfBins, 1.0);
    std::vector<double> smoothMask = std::vector<double> ((size_t) kHalfBins, 1.0);

    std::vector<double> logMag = std::vector<double> ((size_t) kHalfBins);
    std::vector<double> logPrefix = std::vector<double> ((size_t) kHalfBins + 1);
    std::vector<double> envelope = std::vector<double> ((size_t) kHalfBins);
    std::vector<double> formant = std::vector<double> ((size_t) kHalfBins, 1.0);
    std::vector<int> peaks;
    std::vector<double> peakMags;
    EnvelopeScratch envelopeScratch;
};

// Writes the half spectrum (kHalfBins bins) of the frame's synthesis; bins 0 and 1024 stay empty.
void resynthFrame (const AnalysisFrame& frame, const Controls& controls, const TimeMap& map, int length,
                   ResynthState& state, std::complex<double>* out);

// One gain per output sample: around each onset's output position a curve that starts at
// 1 + snapAmount and returns to 1 with the snap time constant over eight of them; overlapping curves
// add, and no gain goes below 0. All ones when the snap is neutral.
std::vector<double> snapGains (const std::vector<int>& onsets, const TimeMap& map, int outLen,
                               const Controls& controls);

// True when the snap control changes anything at all.
bool snapActive (const Controls& controls);
} // namespace resynth
