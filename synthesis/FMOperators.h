#pragma once
#include "synthesis/DrumMath.h"
#include "synthesis/BiquadSection.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/FMTableSine.h"
#include "synthesis/FMVoice.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// The pieces of the FM voice's operators: the four operators of one output sample at the oversampled
// rate, through the anti-alias stages. The helpers here are written once for one core (double), two
// cores side by side (Double2) or four lanes (Double4), and inlined into the operator chunk
// (FMOperatorChunk.h) in each of its forms, the AVX2 one included, which all give the same numbers.
#if KELVO_SIMD_X86
    #define KELVO_FM_WIDE_OPERATORS 1
#else
    #define KELVO_FM_WIDE_OPERATORS 0
#endif

// Every helper that takes or gives four lanes is inlined into an AVX2 clone, so no call passes them
// across the processor's calling convention, which the compiler would otherwise warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::fmdetail
{
constexpr int kSubSteps = 4;

using simd::Double2;
using simd::Double4;
using simd::Long2;
using simd::Long4;
using simd::MaskOf;
using simd::splat;
using simd::where;

// What the operators need for one output sample, computed once per output sample.
struct OperatorInputs
{
    const SineSteps* steps;
    const double* index; // modulation indices of operators 2 to 4 at [1] to [3]
    double env, env2;    // carrier envelopes
    double feedback;     // feedback amount, halved for the two averaged outputs
};

// Phases stay below 2 pi. One step adds less than 2 pi, so the reduction is a single exact
// subtraction; the division is only there for phases set from outside.
inline void advance (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase > kTwoPi)
        phase = phase < 2.0 * kTwoPi ? phase - kTwoPi : std::fmod (phase, kTwoPi);
}

// A phase below 4 pi brought back below 2 pi by one exact subtraction where it passed 2 pi.
template <typename V>
__attribute__ ((always_inline)) inline V wrapOnce (const V& phase) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return phase > kTwoPi ? phase - kTwoPi : phase;
    else
        return phase - where<V> (phase > splat<V> (kTwoPi), splat<V> (kTwoPi));
}

// The step of a phase known to lie in 0 to 2 pi by an increment in 0 to pi: the sum stays below 4 pi,
// so the reduction is the single subtraction, without the test for outside phases.
template <typename V>
__attribute__ ((always_inline)) inline V stepWithinTurn (const V& phase, const V& increment) noexcept
{
    return wrapOnce (phase + increment);
}

// One filter stage of both cores, lane 0 core 0, with its coefficients and state from the voice's
// record, to be held in registers; and its state handed back.
[[gnu::always_inline]] inline BiquadPair stageOf (const FMVoice::FilterLanes& f, const FMVoice::FilterState& s) noexcept
{
    using simd::load;
    return { load<Double2> (f.b0), load<Double2> (f.b1), load<Double2> (f.b2), load<Double2> (f.a1),
             load<Double2> (f.a2), load<Double2> (s.z1), load<Double2> (s.z2) };
}

[[gnu::always_inline]] inline void keepState (const BiquadPair& stage, FMVoice::FilterState& s) noexcept
{
    simd::store (s.z1, stage.z1);
    simd::store (s.z2, stage.z2);
}

// The table values and slopes at the given byte offsets into the step rows, two or four lanes.
__attribute__ ((always_inline)) inline void gatherSteps (const unsigned char* bytes, Long2 offset, Double2& value,
                                                         Double2& slope) noexcept
{
    Double2 left, right;
    std::memcpy (&left, bytes + offset[0], sizeof (Double2));
    std::memcpy (&right, bytes + offset[1], sizeof (Double2));
    value = __builtin_shufflevector (left, right, 0, 2);
    slope = __builtin_shufflevector (left, right, 1, 3);
}

__attribute__ ((always_inline)) inline void gatherSteps (const unsigned char* bytes, const Long4& offset,
                                                         Double4& value, Double4& slope) noexcept
{
    Double2 e0, e1, e2, e3;
    std::memcpy (&e0, bytes + offset[0], sizeof (Double2));
    std::memcpy (&e1, bytes + offset[1], sizeof (Double2));
    std::memcpy (&e2, bytes + offset[2], sizeof (Double2));
    std::memcpy (&e3, bytes + offset[3], sizeof (Double2));
    const Double4 a = __builtin_shufflevector (e0, e2, 0, 1, 2, 3), b = __builtin_shufflevector (e1, e3, 0, 1, 2, 3);
    value = __builtin_shufflevector (a, b, 0, 4, 2, 6);
    slope = __builtin_shufflevector (a, b, 1, 5, 3, 7);
}

// tableSin() of every lane; the caller has made sure that the angles are within reach of the rounding
// shift.
template <typename V>
__attribute__ ((always_inline)) inline V lanesSin (const SineSteps& steps, const V& x) noexcept
{
    using M = MaskOf<V>;
    const V k = x * kTableStepsPerRadian;
    const V shifted = k + kRoundingShift;
    const V nearest = shifted - kRoundingShift;
    const M above = nearest > k; // all ones where the floor is one less than the nearest
    const M index = ((M) shifted + above) & (kTableSize - 1);
    const V whole = nearest - where<V> (above, splat<V> (1.0));

    const M offset = index << 4; // byte offsets, shifted in the vector
    V value, slope;
    gatherSteps (reinterpret_cast<const unsigned char*> (steps.step (0)), offset, value, slope);
    return value + slope * (k - whole);
}

// The table sine of operator 4's feedback chain, where every sub-step waits for the one before: the
// numbers of tableSin(), but the row is found from the nearest whole number and both steps around it
// are fetched while the comparison that picks the floor is still under way. One core or two; the
// caller has made sure that the angles are within reach of the rounding shift.
__attribute__ ((always_inline)) inline double chainSin (const SineSteps& steps, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    const double shifted = k + kRoundingShift;
    const double nearest = shifted - kRoundingShift;
    int64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const double* row = steps.row[bits & (kTableSize - 1)]; // the step below the nearest, then its own
    const Double2 below = simd::load<simd::Double2> (row), at = simd::load<simd::Double2> (row + 2);
    const Long2 above = Double2 { nearest, nearest } > Double2 { k, k };
    const Double2 e = above ? below : at;
    const double whole = nearest - where<Double2> (above, splat<Double2> (1.0))[0];
    return e[0] + e[1] * (k - whole);
}

__attribute__ ((always_inline)) inline Double2 chainSin (const SineSteps& steps, Double2 x) noexcept
{
    const Double2 k = x * kTableStepsPerRadian;
    const Double2 shifted = k + kRoundingShift;
    const Double2 nearest = shifted - kRoundingShift;
    const Long2 offset = ((Long2) shifted & (kTableSize - 1)) << 4;
    const auto* bytes = reinterpret_cast<const unsigned char*> (steps.row);
    Double2 valueBelow, slopeBelow, valueAt, slopeAt;
    gatherSteps (bytes, offset, valueBelow, slopeBelow);
    gatherSteps (bytes + sizeof (steps.row[0]), offset, valueAt, slopeAt);
    const Long2 above = nearest > k;
    const Double2 whole = nearest - where<Double2> (above, splat<Double2> (1.0));
    return (above ? valueBelow : valueAt) + (above ? slopeBelow : slopeAt) * (k - whole);
}

// The carrier signal of one sub-step by routing, from the operator phases of that sub-step and
// operator 4's output. Works alike on one core (double), both cores side by side (Double2) and two
// sub-steps of both (Double4); `sine` is the table sine of that form.
template <int routing, typename Value, typename Sine, typename Gain>
__attribute__ ((always_inline)) inline Value carrier (const Value* ph, const Value& y4, const OperatorInputs& in,
                                                      Sine sine, const Gain& gain1, const Gain& gain2) noexcept
{
    const double i2 = in.index[1], i3 = in.index[2], i4 = in.index[3];
    if constexpr (routing == 0) // chain 4 > 3 > 2 > 1
        return sine (ph[0] + i2 * sine (ph[1] + i3 * sine (ph[2] + i4 * y4))) * in.env;
    else if constexpr (routing == 1) // stacks 2 > 1 and 4 > 3, two carriers
        return sine (ph[0] + i2 * sine (ph[1])) * in.env * gain1 + sine (ph[2] + i4 * y4) * in.env2 * gain2;
    else if constexpr (routing == 3) // 2 and the stack 4 > 3 into 1
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2] + i4 * y4)) * in.env;
    else // 2, 3 and 4 side by side into 1
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2]) + i4 * y4) * in.env;
}

// math::tanh of both lanes, with the same steps per lane when both lie near 0 where its rational
// function holds; otherwise lane by lane.
inline Double2 pairTanh (Double2 x) noexcept
{
    using namespace math::detail;
    const Double2 a = (Double2) ((Long2) x & std::numeric_limits<int64_t>::max());
    const Long2 near = a < splat<Double2> (kTanhSplit);
    if (! (near[0] & near[1]))
        return Double2 { math::tanh (x[0]), math::tanh (x[1]) };
    const Double2 z = a * a;
    const Double2 p = kTanhP[0] + z * (kTanhP[1] + z * (kTanhP[2] + z * (kTanhP[3] + z * kTanhP[4])));
    const Double2 q = kTanhQ[0] + z * (kTanhQ[1] + z * (kTanhQ[2] + z * (kTanhQ[3] + z * kTanhQ[4])));
    const Double2 y = a * p / q;
    const Long2 negative = x < splat<Double2> (0.0);
    return (Double2) ((Long2) y ^ (negative & (Long2) splat<Double2> (-0.0)));
}
} // namespace drum::fmdetail

#pragma GCC diagnostic pop
