#pragma once
#include "synthesis/RichNoise.h"

#include <cstddef>

namespace drum::rich
{
// What both noise chains of a stereo sound take in one block, sample by sample: the noise, the burst
// envelopes, and the values of the voice's other stages.
struct NoiseBlockInput
{
    const double* xLeft;
    const double* xRight;
    const BurstEnvelope::Value* left;
    const BurstEnvelope::Value* right;
    const double* t;
    const double* fade;
    const double* rattle;
    const double* tail;
    const double* attackFall;
    double lastStart;
};

// Steps both chains over `count` samples and writes each channel's noise voice: the numbers of
// NoiseChainPair::step sample by sample. Where `lanes` allows, the four peaks run two to a vector and
// the first high-pass beside the click's band-pass, each lane the sums of its own filter.
void runNoisePair (NoiseChainPair& chains, const NoiseSettings& settings, const NoiseBlockInput& in, size_t count,
                   double* outLeft, double* outRight, simd::InstructionSet lanes) noexcept;
} // namespace drum::rich
