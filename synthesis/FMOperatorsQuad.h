#pragma once
#include "synthesis/FMOperators.h"

// The shared pieces of the FM voice's AVX2 operator cores: operator phases, carriers and anti-alias
// stages of four lanes at once. Each is inlined into an AVX2 clone, so four-lane values never pass a
// call.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::fmdetail
{
#if KELVO_FM_WIDE_OPERATORS
// Two sub-steps of both cores side by side in a vector of four, for processors with AVX2: lanes 0 and 1
// are the cores in the earlier sub-step, lanes 2 and 3 in the later. Every lane operation is again the
// one of the mono path in the same order, and no fused multiply-add is used, so the wide path gives the
// same numbers as the narrow one.
KELVO_WIDE Double4 quadOf (Double2 earlier, Double2 later) noexcept { return simd::join (earlier, later); }

// lanesSin() of two or four lanes with the processor's own rounding down instead of the rounding shift
// and the comparison that corrects it: for an angle within reach of the shift both give the same whole
// number of table steps, exactly, hence the same row and remainder, in half the steps. Written out as
// simd::floorWide, the instruction itself; only the AVX2 clones may use it.
__attribute__ ((always_inline)) inline double floorSin (const SineSteps& steps, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    const double whole = simd::floorWide (k);
    const double shifted = whole + kRoundingShift; // exact: the whole number in the low bits
    int64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const double* e = steps.step (static_cast<size_t> (bits & (kTableSize - 1)));
    return e[0] + e[1] * (k - whole);
}

template <typename V>
__attribute__ ((always_inline)) inline V floorSin (const SineSteps& steps, const V& x) noexcept
{
    const V k = x * kTableStepsPerRadian;
    const V whole = simd::floorWide (k);
    const V shifted = whole + kRoundingShift;                               // exact: the whole number in the low bits
    const MaskOf<V> offset = ((MaskOf<V>) shifted & (kTableSize - 1)) << 4; // byte offsets of the rows
    V value, slope;
    gatherSteps (reinterpret_cast<const unsigned char*> (steps.step (0)), offset, value, slope);
    return value + slope * (k - whole);
}

// feedbackStep() of one core or both with floorSin(), for the AVX2 clones: each sub-step of operator 4
// waits on the one before, and a shorter sine leaves less of it to wait for.
template <typename V>
__attribute__ ((always_inline)) inline V floorFeedbackStep (V& fb1, V& fb2, const OperatorInputs& in,
                                                            const V& op4Phase) noexcept
{
    const V angle = op4Phase + (fb1 + fb2) * in.feedback;
    const V y4 = floorSin (*in.steps, angle);
    fb2 = fb1;
    fb1 = y4;
    return y4;
}

// carrier() of four lanes with the table sine of four lanes.
template <int routing>
KELVO_WIDE Double4 quadCarrier (const SineSteps& steps, const Double4* ph, Double4 y4, const OperatorInputs& in,
                                Double4 gain1, Double4 gain2) noexcept
{
    const auto sine = [&steps](const Double4& x) __attribute__ ((always_inline)) { return floorSin (steps, x); };
    return carrier<routing> (ph, y4, in, sine, gain1, gain2);
}

// pairPhases() of tame operators, two operators to a vector: operators 1 and 3 side by side, and 2 and
// 4, both cores of each. Handed out as each operator's two sub-steps of both cores for the carriers,
// and operator 4's sub-steps for its feedback chain.
KELVO_WIDE void quadPhases (FMVoice& v, const double (*increment)[4], Double4 (*carrierPhases)[4],
                            Double2* op4Phases) noexcept
{
    Double4 left, right, leftStep, rightStep;
    std::memcpy (&left, v.phase[0], sizeof (Double4));
    std::memcpy (&right, v.phase[1], sizeof (Double4));
    std::memcpy (&leftStep, increment[0], sizeof (Double4));
    std::memcpy (&rightStep, increment[1], sizeof (Double4));
    Double4 odd = __builtin_shufflevector (left, right, 0, 4, 2, 6);  // operators 1 and 3, left and right
    Double4 even = __builtin_shufflevector (left, right, 1, 5, 3, 7); // operators 2 and 4
    const Double4 oddStep = __builtin_shufflevector (leftStep, rightStep, 0, 4, 2, 6);
    const Double4 evenStep = __builtin_shufflevector (leftStep, rightStep, 1, 5, 3, 7);

    Double4 odds[kSubSteps], evens[kSubSteps];
    #pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        odds[sub] = odd;
        evens[sub] = even;
        odd = stepWithinTurn (odd, oddStep);
        even = stepWithinTurn (even, evenStep);
    }
    left = __builtin_shufflevector (odd, even, 0, 4, 2, 6);
    right = __builtin_shufflevector (odd, even, 1, 5, 3, 7);
    std::memcpy (v.phase[0], &left, sizeof (Double4));
    std::memcpy (v.phase[1], &right, sizeof (Double4));

    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half)
    {
        const Double4& a = odds[2 * half];
        const Double4& b = odds[2 * half + 1];
        const Double4& c = evens[2 * half];
        const Double4& d = evens[2 * half + 1];
        carrierPhases[half][0] = __builtin_shufflevector (a, b, 0, 1, 4, 5);
        carrierPhases[half][2] = __builtin_shufflevector (a, b, 2, 3, 6, 7);
        carrierPhases[half][1] = __builtin_shufflevector (c, d, 0, 1, 4, 5);
        carrierPhases[half][3] = __builtin_shufflevector (c, d, 2, 3, 6, 7);
    }
    #pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
        op4Phases[sub] = __builtin_shufflevector (evens[sub], evens[sub], 2, 3);
}

// The anti-alias stages on a wavefront: in round d stage s filters sub-step d - s, its input the output
// of stage s - 1 in the round before, so that the stages run side by side in the lanes of a vector.
// Lanes whose stage has no sub-step in a round keep their state. Each stage sees the same inputs in the
// same order as stage by stage.
constexpr bool busyIn (int round, int stage) noexcept { return round - stage >= 0 && round - stage < kSubSteps; }

// Every sub-step through the four stages: the last stage's last sub-step comes three rounds after the first's.
constexpr int kWavefrontRounds = kSubSteps + 3;

// round(r) for the rounds r from first to last - 1 in order, each r known at compile time.
template <int first, int last, typename Round>
KELVO_WIDE void inRounds (Round&& round) noexcept
{
    if constexpr (first < last)
    {
        round (std::integral_constant<int, first> {});
        inRounds<first + 1, last> (round);
    }
}

// `updated` in the lanes whose stage (s0 to s3) has a sub-step in this round, `kept` in the others.
template <int round, int s0, int s1, int s2, int s3>
KELVO_WIDE Double4 keepIdle (const Double4& updated, const Double4& kept) noexcept
{
    return __builtin_shufflevector (updated, kept, busyIn (round, s0) ? 0 : 4, busyIn (round, s1) ? 1 : 5,
                                    busyIn (round, s2) ? 2 : 6, busyIn (round, s3) ? 3 : 7);
}

// One round of the stages s0 to s3 in the lanes of the state z1, z2, from its input x.
template <int round, int s0, int s1, int s2, int s3>
KELVO_WIDE void wavefrontStep (const BiquadSection<Double4>& filter, Double4& z1, Double4& z2, Double4& y,
                               const Double4& x) noexcept
{
    Double4 nextZ1 = z1, nextZ2 = z2;
    y = filter.process (x, nextZ1, nextZ2);
    z1 = keepIdle<round, s0, s1, s2, s3> (nextZ1, z1);
    z2 = keepIdle<round, s0, s1, s2, s3> (nextZ2, z2);
}

// The anti-alias stages, alike in every stage and core, in every lane, their states at 0.
KELVO_WIDE BiquadSection<Double4> antiAliasWavefront (const FMVoice& v) noexcept
{
    const auto& f = v.antiAliasLanes;
    BiquadSection<Double4> stages;
    stages.b0 = splat<Double4> (f.b0[0]);
    stages.b1 = splat<Double4> (f.b1[0]);
    stages.b2 = splat<Double4> (f.b2[0]);
    stages.a1 = splat<Double4> (f.a1[0]);
    stages.a2 = splat<Double4> (f.a2[0]);
    return stages;
}

// The anti-alias stages of the one core, lane s for stage s, from the voice's record and back to it.
KELVO_WIDE BiquadSection<Double4> loadMonoWavefront (const FMVoice& v) noexcept
{
    BiquadSection<Double4> stages = antiAliasWavefront (v);
    const auto& st = v.antiAliasState;
    stages.z1 = Double4 { st[0].z1[0], st[1].z1[0], st[2].z1[0], st[3].z1[0] };
    stages.z2 = Double4 { st[0].z2[0], st[1].z2[0], st[2].z2[0], st[3].z2[0] };
    return stages;
}

KELVO_WIDE void storeMonoWavefront (FMVoice& v, const BiquadSection<Double4>& stages) noexcept
{
    auto& st = v.antiAliasState;
    for (int stage = 0; stage < 4; ++stage)
    {
        st[stage].z1[0] = stages.z1[stage];
        st[stage].z2[0] = stages.z2[stage];
    }
}

// monoAntiAlias() with lane s for stage s.
template <int round>
KELVO_WIDE void wavefrontRound (BiquadSection<Double4>& stages, Double4& y, const Double4& carriers) noexcept
{
    // Stage 0 takes this round's sub-step of the carrier, every later stage its forerunner's output.
    const Double4 x = __builtin_shufflevector (y, carriers, 4 + (round < 4 ? round : 3), 0, 1, 2);
    wavefrontStep<round, 0, 1, 2, 3> (stages, stages.z1, stages.z2, y, x);
}

// The anti-alias stages of both cores, two stages to a state: stages 0 and 1 in the first (lanes 0 and
// 1 the left and right core of stage 0, lanes 2 and 3 of stage 1), stages 2 and 3 in the second. Every
// stage has the same coefficients, held once: with a copy for each half the sample's loop runs out of
// registers.
struct PairWavefront
{
    BiquadSection<Double4> filter; // the coefficients; its own state stays unused
    Double4 z1[2], z2[2];
};

// pairAntiAlias() with the stages in the lanes of a PairWavefront.
template <int round>
KELVO_WIDE void pairWavefrontRound (PairWavefront& w, Double4* y, const Double2* carriers) noexcept
{
    // Stage 0 takes this round's sub-step of the carriers, every later stage its forerunner's output
    // from the round before.
    const Double4 early = quadOf (carriers[round < kSubSteps ? round : kSubSteps - 1],
                                  __builtin_shufflevector (y[0], y[0], 0, 1));
    const Double4 late = __builtin_shufflevector (y[0], y[1], 2, 3, 4, 5);
    if constexpr (busyIn (round, 0) || busyIn (round, 1))
        wavefrontStep<round, 0, 0, 1, 1> (w.filter, w.z1[0], w.z2[0], y[0], early);
    if constexpr (busyIn (round, 2) || busyIn (round, 3))
        wavefrontStep<round, 2, 2, 3, 3> (w.filter, w.z1[1], w.z2[1], y[1], late);
}

// The anti-alias stages of both cores over one output sample's four carriers (see
// pairWavefrontRound()); gives the output sample of both cores.
KELVO_WIDE Double2 pairWavefront (PairWavefront& w, const Double2* carriers) noexcept
{
    Double4 y[2] = {};
    const auto round = [&](auto r) __attribute__ ((always_inline)) KELVO_WIDE_TARGET
    {
        pairWavefrontRound<decltype (r)::value> (w, y, carriers);
    };
    inRounds<0, kWavefrontRounds> (round);
    return __builtin_shufflevector (y[1], y[1], 2, 3);
}

KELVO_WIDE PairWavefront loadPairWavefront (const FMVoice& v) noexcept
{
    PairWavefront w;
    w.filter = antiAliasWavefront (v);
    const auto& st = v.antiAliasState;
    for (int half = 0; half < 2; ++half)
    {
        w.z1[half] = quadOf (simd::load<simd::Double2> (st[2 * half].z1),
                             simd::load<simd::Double2> (st[2 * half + 1].z1));
        w.z2[half] = quadOf (simd::load<simd::Double2> (st[2 * half].z2),
                             simd::load<simd::Double2> (st[2 * half + 1].z2));
    }
    return w;
}

KELVO_WIDE void storePairWavefront (FMVoice& v, const PairWavefront& w) noexcept
{
    auto& st = v.antiAliasState;
    for (int half = 0; half < 2; ++half)
    {
        simd::store (st[2 * half].z1, simd::lowHalf (w.z1[half]));
        simd::store (st[2 * half + 1].z1, simd::highHalf (w.z1[half]));
        simd::store (st[2 * half].z2, simd::lowHalf (w.z2[half]));
        simd::store (st[2 * half + 1].z2, simd::highHalf (w.z2[half]));
    }
}

// The carriers of both cores in two sub-steps, `half` 0 the first two of an output sample, 1 the last
// two: in one vector, as `c` receives them.
template <int routing>
KELVO_WIDE void pairCarrierHalf (const OperatorInputs& in, const Double4 (*phases)[4], const Double2* y4, Double4 gain1,
                                 Double4 gain2, int half, Double2* c) noexcept
{
    Double4 feedback;
    std::memcpy (&feedback, &y4[2 * half], sizeof (Double4));
    const Double4 both = quadCarrier<routing> (*in.steps, phases[half], feedback, in, gain1, gain2);
    std::memcpy (&c[2 * half], &both, sizeof (Double4));
}

// The phases of the one core's four operators over the four sub-steps, advanced past them: phases[op]
// holds the four sub-steps of operator op.
KELVO_WIDE void monoQuadPhases (FMVoice& v, const double* increment, Double4* phases) noexcept
{
    // The four operators side by side, advanced through the sub-steps, then turned into each
    // operator's four sub-steps.
    Double4 p, step, rows[kSubSteps];
    std::memcpy (&p, v.phase[0], sizeof (Double4));
    std::memcpy (&step, increment, sizeof (Double4));
    #pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        rows[sub] = p;
        p = stepWithinTurn (p, step);
    }
    std::memcpy (v.phase[0], &p, sizeof (Double4));
    const Double4 t0 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 2, 6),
                  t1 = __builtin_shufflevector (rows[0], rows[1], 1, 5, 3, 7);
    const Double4 t2 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 2, 6),
                  t3 = __builtin_shufflevector (rows[2], rows[3], 1, 5, 3, 7);
    phases[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    phases[1] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    phases[2] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    phases[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}
#endif
} // namespace drum::fmdetail

#pragma GCC diagnostic pop
