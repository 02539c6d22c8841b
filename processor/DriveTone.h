#pragma once
#include "synthesis/BiquadSection.h"

// The tilt around a track's drive: a high-pass (bright tone) or low-pass (dark tone) before the
// shaper and the same filter blended in after it by the drive's wet amount. A neutral tone, within
// 0.001 of 0, bypasses both.
class DriveTone
{
public:
    void prepare (double sampleRate);
    // Clears all four filters.
    void reset();
    // Tone -1 (dark) to 1 (bright); coefficients are recomputed only when the tone moves.
    void setTone (float tone);
    // The filter before the shaper, in place; right may be null.
    void processPre (float* left, float* right, int numSamples);
    // The filter after the shaper, blended in by wet (the drive's wet amount, 0 to 1).
    void processPost (float* left, float* right, int numSamples, float wet);

private:
    // One tone filter of both channels in double precision: the same coefficients, a state each.
    struct ToneFilter
    {
        drum::BiquadSection<double> channel[2];

        void clear();
    };

    static bool isNeutral (float tone);
    void setFilter (ToneFilter& pre, ToneFilter& post, double cutoffHz, bool highPass);

    double rate = 44100.0;
    float lastTone = -9.0f; // no tone applied yet: the first block computes coefficients
    ToneFilter preHighPass, preLowPass, postHighPass, postLowPass;
};
