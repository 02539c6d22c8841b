#pragma once
#include "synthesis/DrumMath.h"
#include "synthesis/FMTableSine.h"
#include "synthesis/FMVoice.h"

#include <cstdint>
#include <cstring>
#include <limits>

// The FM voice's operator cores: the four operators of one output sample at the oversampled rate,
// through the anti-alias stages. The narrow cores run on any processor; the wide ones use AVX2 and give
// the same numbers.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
#define KELVO_FM_WIDE_OPERATORS 1
#else
#define KELVO_FM_WIDE_OPERATORS 0
#endif

namespace drum::fmdetail
{
constexpr int kSubSteps = 4;

// What the operators need for one output sample, computed once per output sample.
struct OperatorInputs
{
    const SineSteps* steps;
    const double* index;      // modulation indices of operators 2 to 4 at [1] to [3]
    double env, env2;         // carrier envelopes
    double feedback;          // feedback amount, halved for the two averaged outputs
};

// One filter step in the voice's own state variables, exactly as Biquad::process does it.
inline double filterStep (const Biquad& f, double& z1, double& z2, double x) noexcept
{
    const double y = f.b0 * x + z1;
    z1 = f.b1 * x - f.a1 * y + z2;
    z2 = f.b2 * x - f.a2 * y;
    return y;
}

// Phases stay below 2 pi. One step adds less than 2 pi, so the reduction is a single exact
// subtraction; the division is only there for phases set from outside.
inline void advance (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase > kTwoPi)
        phase = phase < 2.0 * kTwoPi ? phase - kTwoPi : std::fmod (phase, kTwoPi);
}

// The same step for a phase known to lie in 0 to 2 pi with an increment in 0 to pi: the sum stays
// below 4 pi, so the reduction is the single subtraction, without the test for outside phases.
inline void advanceWithinTurn (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase > kTwoPi)
        phase -= kTwoPi;
}


// The carrier signal of one sub-step by routing, from the operator phases of that sub-step and
// operator 4's output. Works alike on one core (double) and on both cores side by side (Pair).
template <int routing, typename Value, typename Sine, typename Gain>
inline Value carrier (const Value* ph, Value y4, const OperatorInputs& in, Sine sine, Gain gain1, Gain gain2) noexcept
{
    const double i2 = in.index[1], i3 = in.index[2], i4 = in.index[3];
    if constexpr (routing == 0)   // chain 4 > 3 > 2 > 1
        return sine (ph[0] + i2 * sine (ph[1] + i3 * sine (ph[2] + i4 * y4))) * in.env;
    else if constexpr (routing == 1)   // stacks 2 > 1 and 4 > 3, two carriers
        return sine (ph[0] + i2 * sine (ph[1])) * in.env * gain1 + sine (ph[2] + i4 * y4) * in.env2 * gain2;
    else if constexpr (routing == 3)   // 2 and the stack 4 > 3 into 1
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2] + i4 * y4)) * in.env;
    else   // 2, 3 and 4 side by side into 1
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2]) + i4 * y4) * in.env;
}

// A stereo voice's two cores do the same arithmetic on different state, so they run side by side in
// the two lanes of a vector: lane 0 is core 0 (left), lane 1 core 1 (right). Every lane operation is
// the one of the mono path, in the same order, so both paths give the same numbers.
using Pair = double __attribute__ ((vector_size (16)));
using PairBits = int64_t __attribute__ ((vector_size (16)));

inline Pair pairOf (double left, double right) noexcept { return Pair { left, right }; }

inline PairBits bitsOf (Pair x) noexcept { return (PairBits) x; }
inline Pair pairOfBits (PairBits x) noexcept { return (Pair) x; }

// The table sine of both lanes, as tableSin computes it for each. Unchecked, the caller has made sure
// that both angles are within reach of the rounding shift.
template <bool checked>
inline Pair pairSin (const SineSteps& steps, Pair x) noexcept
{
    const Pair k = x * kTableStepsPerRadian;
    if constexpr (checked)
    {
        const Pair magnitude = pairOfBits (bitsOf (k) & std::numeric_limits<int64_t>::max());
        const PairBits inRange = magnitude < Pair { kLargestShifted, kLargestShifted };
        if (! (inRange[0] & inRange[1]))
            return pairOf (wideTableSin (steps, k[0]), wideTableSin (steps, k[1]));
    }

    const Pair shifted = k + kRoundingShift;
    const Pair nearest = shifted - kRoundingShift;
    const PairBits above = nearest > k;   // all ones where the floor is one less than the nearest
    const PairBits index = (bitsOf (shifted) + above) & (kTableSize - 1);
    const Pair whole = nearest - pairOfBits (bitsOf (Pair { 1.0, 1.0 }) & above);

    const PairBits offset = index << 4;   // byte offsets, shifted in the vector
    const auto* bytes = reinterpret_cast<const unsigned char*> (steps.entry);
    Pair left, right;
    std::memcpy (&left, bytes + offset[0], sizeof (Pair));
    std::memcpy (&right, bytes + offset[1], sizeof (Pair));
    const Pair value = __builtin_shufflevector (left, right, 0, 2);
    const Pair slope = __builtin_shufflevector (left, right, 1, 3);
    return value + slope * (k - whole);
}

// Phases stay below 2 pi, as in advance(); a lane at or beyond 4 pi (set from outside) or not a number
// takes the scalar path.
inline void advancePair (Pair& phase, Pair increment) noexcept
{
    phase += increment;
    const PairBits usual = phase < Pair { 2.0 * kTwoPi, 2.0 * kTwoPi };
    if (! (usual[0] & usual[1]))
    {
        double lanes[2] = { phase[0], phase[1] };
        advance (lanes[0], 0.0);
        advance (lanes[1], 0.0);
        phase = pairOf (lanes[0], lanes[1]);
        return;
    }
    const PairBits over = phase > Pair { kTwoPi, kTwoPi };
    phase -= pairOfBits (bitsOf (Pair { kTwoPi, kTwoPi }) & over);
}

// advanceWithinTurn() for both lanes.
inline void advancePairWithinTurn (Pair& phase, Pair increment) noexcept
{
    phase += increment;
    const PairBits over = phase > Pair { kTwoPi, kTwoPi };
    phase -= pairOfBits (bitsOf (Pair { kTwoPi, kTwoPi }) & over);
}

inline Pair loadPair (const double* lanes) noexcept
{
    Pair x;
    std::memcpy (&x, lanes, sizeof (x));
    return x;
}

// math::tanh of both lanes, with the same steps per lane when both lie near 0 where its rational
// function holds; otherwise lane by lane.
inline Pair pairTanh (Pair x) noexcept
{
    using namespace math::detail;
    const Pair a = pairOfBits (bitsOf (x) & std::numeric_limits<int64_t>::max());
    const PairBits near = a < Pair { kTanhSplit, kTanhSplit };
    if (! (near[0] & near[1]))
        return pairOf (math::tanh (x[0]), math::tanh (x[1]));
    const Pair z = a * a;
    const Pair p = kTanhP[0] + z * (kTanhP[1] + z * (kTanhP[2] + z * (kTanhP[3] + z * kTanhP[4])));
    const Pair q = kTanhQ[0] + z * (kTanhQ[1] + z * (kTanhQ[2] + z * (kTanhQ[3] + z * kTanhQ[4])));
    const Pair y = a * p / q;
    const PairBits negative = x < Pair { 0.0, 0.0 };
    return pairOfBits (bitsOf (y) ^ (negative & bitsOf (Pair { -0.0, -0.0 })));
}

struct PairFilter
{
    Pair b0, b1, b2, a1, a2;

    explicit PairFilter (const FMVoice::FilterLanes& lanes) noexcept
        : b0 (loadPair (lanes.b0)), b1 (loadPair (lanes.b1)), b2 (loadPair (lanes.b2)), a1 (loadPair (lanes.a1)), a2 (loadPair (lanes.a2))
    {
    }

    Pair step (Pair& z1, Pair& z2, Pair x) const noexcept
    {
        const Pair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Operator 4 of a mono voice's one core through the four sub-steps, each fed back by its last two outputs.
template <bool checked>
inline void monoFeedback (FMVoice& v, const OperatorInputs& in, const double* op4Phases, double* y4) noexcept
{
    double fb1 = v.fb1[0], fb2 = v.fb2[0];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        y4[sub] = tableSin<checked> (*in.steps, op4Phases[sub] + (fb1 + fb2) * in.feedback);
        fb2 = fb1;
        fb1 = y4[sub];
    }
    v.fb1[0] = fb1;
    v.fb2[0] = fb2;
}


// Operator 4 of both cores through the four sub-steps, each fed back by its last two outputs.
template <bool checked>
inline void pairFeedback (FMVoice& v, const OperatorInputs& in, const Pair* op4Phases, Pair* y4) noexcept
{
    Pair fb1 = pairOf (v.fb1[0], v.fb1[1]);
    Pair fb2 = pairOf (v.fb2[0], v.fb2[1]);
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        y4[sub] = pairSin<checked> (*in.steps, op4Phases[sub] + (fb1 + fb2) * in.feedback);
        fb2 = fb1;
        fb1 = y4[sub];
    }
    for (int core = 0; core < 2; ++core)
    {
        v.fb1[core] = fb1[core];
        v.fb2[core] = fb2[core];
    }
}


// The carriers of both cores through each anti-alias stage over the four sub-steps in turn; the last
// sub-step's output is the output sample.
inline void pairAntiAlias (FMVoice& v, Pair* c, double* out) noexcept
{
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s)
    {
        auto& left = v.antiAlias[0][s];
        auto& right = v.antiAlias[1][s];
        const PairFilter filter (v.antiAliasLanes[s]);
        Pair z1 = pairOf (left.z1, right.z1), z2 = pairOf (left.z2, right.z2);
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
            c[sub] = filter.step (z1, z2, c[sub]);
        left.z1 = z1[0];
        left.z2 = z2[0];
        right.z1 = z1[1];
        right.z2 = z2[1];
    }
    out[0] = c[kSubSteps - 1][0];
    out[1] = c[kSubSteps - 1][1];
}


// The four operators of one output sample, with every phase and increment as it comes: tame says that
// the operators are tame (see operatorsTame()). Writes the output of core 0 to out[0] and, for a stereo
// voice, of core 1 to out[1].
template <int routing>
void runNarrowOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out, bool tame) noexcept;

#if KELVO_FM_WIDE_OPERATORS
// runNarrowOperators() of tame operators on a processor with AVX2, with the same numbers.
template <int routing>
void runWideOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept;
#endif
} // namespace drum::fmdetail
