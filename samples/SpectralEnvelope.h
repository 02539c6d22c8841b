#pragma once
#include <vector>

// The spectral envelope of one analysis frame and the formant gain built on it. The envelope is found
// by iterated cepstral smoothing that hugs the spectral peaks, so it follows the formants rather than
// the average level between harmonics.
namespace resynth
{
// Reusable working memory, so a frame loop does not allocate for every frame.
struct EnvelopeScratch
{
    std::vector<double> start, target, cepstrum, lifter, transform;
};

// Smoothed natural-log envelope (1025 values) of natural-log magnitudes logMag[0..1024], keeping
// lifterOrder cepstral coefficients. Below its first maximum the envelope is flat at that level.
std::vector<double> spectralEnvelope (const double* logMag, int lifterOrder);
void spectralEnvelope (const double* logMag, int lifterOrder, double* env, EnvelopeScratch& scratch);

// The envelope at a fractional bin: linear between bins, env[0] below 0, and falling by 0.125 per bin
// beyond bin 1024.
double envelopeAt (const double* env, double x);

// Gain that gives output bin d, whose content came from d / pitchRatio, the source envelope's level at
// d / envelopeRatio: exp of the difference, limited to about -24 dB..+18 dB.
double formantGain (const double* env, int d, double envelopeRatio, double pitchRatio);
} // namespace resynth
