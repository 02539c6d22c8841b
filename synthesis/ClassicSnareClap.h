#pragma once
#include "synthesis/ClassicFrame.h"

#include <array>

namespace drum
{
// The first-generation snare: two swept sines (the drum body and its second mode), high- and low-passed
// noise and a band-passed click, driven and low-passed. Fills L, and R when the frame is stereo
// (2.5 s at 48 kHz each); the body and click are shared, the noise differs per channel.
void renderClassicSnare (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                         blocks::AudibleEnd* audible = nullptr);

// The first-generation clap: a train of two to six noise bursts at jittered spacing, a longer tail after
// the last one and a short sine body, driven and low-passed. The right channel plays its own slightly
// shifted copy of the burst train.
void renderClassicClap (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                        blocks::AudibleEnd* audible = nullptr);

// The clap's burst start times in seconds, left and right; `count` of the six entries are used.
struct ClapSchedule
{
    int count = 2;
    std::array<double, 6> left {};
    std::array<double, 6> right {};
};

// The burst count ("bursts" rounded, halves away from zero, kept to 2..6) and both schedules, drawn from
// the clap's timing and offset generators, which refill as wide as `lanes` allows. The right copy is built
// even for a mono clap.
ClapSchedule clapSchedule (double bursts, double spacingMs, double jitter, double coreWidth, double seedValue,
                           simd::InstructionSet lanes);
} // namespace drum
