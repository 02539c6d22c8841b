#pragma once
#include "synthesis/ClassicFrame.h"

namespace drum
{
// The first-generation hi-hat, closed and open alike (their schemas differ only in the decay's range):
// six square waves at fixed inharmonic ratios plus white noise, band-passed and twice high-passed under a
// shaped decay, with a very short click of raw noise, driven and low-passed. Fills L, and R when the
// frame is stereo; the square cluster is shared, the noise and click differ per channel.
void renderClassicHat (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                       blocks::AudibleEnd* audible = nullptr);

// The cluster's six partial frequencies in Hz at "pitch" 1, shared with the rich model's metal voice.
constexpr double kMetalPartialsHz[6] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
} // namespace drum
