#pragma once
#include "synthesis/FMOperators.h"

#include <cstdint>
#include <cstring>

// The pieces of an FM voice's output sample that next() and render() share: what the front end works
// out before the operators run, the choice of operator core, and the output chain after it.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::fmdetail
{
// The most output samples render() works out ahead of its operators: enough for operator 4's feedback
// chain of one sample to run under the carriers and filters of the one before, few enough that the
// inputs (about 10 kB) stay on the stack and in the first-level cache. Each chunk's first chain runs
// with nothing to hide it, so a longer chunk leaves fewer of them uncovered.
constexpr int kChunkSamples = 64;

// What one output sample takes from the envelopes, the pitch sweep, the click and its noise, worked
// out in order before its operators run; none of it depends on the operators.
struct SampleInputs
{
    double index[4];        // modulation indices of operators 2 to 4 at [1] to [3]
    double env, env2;       // carrier envelopes
    double increment[2][4]; // phase steps per sub-step, per core and operator
    bool incrementsTame;    // every running increment in 0 to pi
    double gain, click;     // carrier fade-in times the attack, click level
    Double2 noise;          // the click noise of each channel; a mono voice's left in both
};

inline OperatorInputs operatorInputs (const FMVoice& v, const SampleInputs& s) noexcept
{
    return OperatorInputs { v.sineSteps, s.index, s.env, s.env2, v.patch.feedback * 0.5 };
}

// The operators of an output sample are tame when every phase of a running core lies in 0 to 2 pi
// (phasesWithinTurn()) and, judged here, every increment in 0 to pi (see stepWithinTurn()) and the
// indices and the feedback small enough that every operator angle stays within reach of the table
// sine's rounding shift (each sine term adds at most its index, as table values stay within 1, the
// feedback at most twice its halved amount). Not-a-number fails every test. Tame phases stay tame
// while the increments are: a step by at most pi from within the turn wraps back into it.
inline bool modulationTame (const FMVoice& v, const SampleInputs& s) noexcept
{
    constexpr double kReach = 1.0e12; // radians, well inside 2^51 table steps
    const double modulation = std::abs (s.index[1]) + std::abs (s.index[2]) + std::abs (s.index[3]) +
                              2.0 * std::abs (v.patch.feedback * 0.5);
    return s.incrementsTame && modulation < kReach;
}

inline bool phasesWithinTurn (const FMVoice& v) noexcept
{
    // A mono voice never moves its right core's phases; judging them too at worst sends a voice with
    // odd starting phases down the checked path.
    // A double from +0 to 2 pi has a bit pattern no larger than 2 pi's; a negative one, -0 included,
    // or not a number has a larger one.
    uint64_t turn = 0, largest = 0;
    std::memcpy (&turn, &kTwoPi, sizeof (turn));
#pragma GCC unroll 8
    for (int lane = 0; lane < 8; ++lane)
    {
        uint64_t bits = 0;
        std::memcpy (&bits, &v.phase[lane / 4][lane % 4], sizeof (bits));
        largest = bits > largest ? bits : largest;
    }
    return largest <= turn;
}

// Both channels through their click band, drive, tone and DC block side by side, each lane with the
// arithmetic of one channel; a mono voice's left channel in both lanes. Holds the filter states in
// registers from construction until storeTo().
struct OutputChain
{
    static constexpr int kStages = 5; // click band, tone stages 1 and 2, DC block stages 1 and 2
    BiquadPair stages[kStages];
    Double2 driveGain, driveNorm;

    explicit OutputChain (const FMVoice& v) noexcept
            : stages { stageOf (v.outputLanes[0], v.outputState[0]), stageOf (v.outputLanes[1], v.outputState[1]),
                       stageOf (v.outputLanes[2], v.outputState[2]), stageOf (v.outputLanes[3], v.outputState[3]),
                       stageOf (v.outputLanes[4], v.outputState[4]) },
              driveGain (simd::splat<simd::Double2> (v.driveGain)), driveNorm (simd::splat<simd::Double2> (v.driveNorm))
    {
    }

    __attribute__ ((always_inline)) Double2 step (const SampleInputs& s, Double2 carriers) noexcept
    {
        const Double2 clicked = stages[0].process (s.noise);
        Double2 y = pairTanh ((s.click * clicked + carriers * s.gain) * driveGain) * driveNorm;
#pragma GCC unroll 4
        for (int stage = 1; stage < kStages; ++stage)
            y = stages[stage].process (y);
        return y;
    }

    void storeTo (FMVoice& v) const noexcept
    {
#pragma GCC unroll 5
        for (int stage = 0; stage < kStages; ++stage)
            keepState (stages[stage], v.outputState[stage]);
    }
};

// The operators and the output chain of `count` output samples (at most kChunkSamples) by the operator
// chunk of the baseline instruction set, its checked form (any phase, step and angle) or its tame one (the
// caller has made sure the chunk is tame: see modulationTame() and phasesWithinTurn()). Both give the same
// numbers where both hold.
template <int routing>
void runBaselineChunk (FMVoice& v, const SampleInputs* inputs, int count, bool checked, double* left,
                       double* right) noexcept;

#if KELVO_FM_WIDE_OPERATORS
// The operators and the output chain of `count` output samples (at most kChunkSamples) of tame
// operators on a processor with AVX2: the operator chunk (FMOperatorChunk.h) compiled for AVX2, with
// the numbers of its baseline forms.
template <int routing>
void runWideChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left, double* right) noexcept;
#endif
} // namespace drum::fmdetail

#pragma GCC diagnostic pop
