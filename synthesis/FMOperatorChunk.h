#pragma once
#include "synthesis/FMOperatorLanes.h"
#include "synthesis/FMVoiceBlock.h"

#include <type_traits>

// The FM voice's operators and output chain over a chunk of output samples, written once over a lane
// form (FMOperatorLanes.h): a mono voice's one core, and a stereo voice's two cores side by side. The
// baseline forms are instantiated with TameLanes and CheckedLanes, the AVX2 form with FloorLanes inside
// a function compiled for AVX2 (FMVoiceBlockWide.cpp). Every function here is inlined into those
// instantiations, so four-lane values never pass a call and compile to the instructions of the caller.
//
// Two sub-steps of both cores, or the four sub-steps of one, lie side by side in a vector of four.
// Every lane operation is the one of a single operator in the same order, and no fused multiply-add is
// used, so every form gives the same numbers.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::fmdetail
{
// carrier() of four lanes with the lane form's table sine of four lanes.
template <typename Lanes, int routing>
[[gnu::always_inline]] inline Double4 quadCarrier (const SineSteps& steps, const Double4* ph, Double4 y4,
                                                   const OperatorInputs& in, Double4 gain1, Double4 gain2) noexcept
{
    const auto sine = [&steps](const Double4& x) __attribute__ ((always_inline)) { return Lanes::sine (steps, x); };
    return carrier<routing> (ph, y4, in, sine, gain1, gain2);
}

// Operator 4 in one sub-step, fed back by its last two outputs `fb1` and `fb2`, which move on by its
// output: one core or both side by side.
template <typename Lanes, typename V>
[[gnu::always_inline]] inline V feedbackStep (V& fb1, V& fb2, const SineSteps& steps, double feedback,
                                              const V& op4Phase) noexcept
{
    const V angle = op4Phase + (fb1 + fb2) * feedback;
    const V y4 = Lanes::sine (steps, angle);
    fb2 = fb1;
    fb1 = y4;
    return y4;
}

// The phases of both cores over the four sub-steps of one output sample, advanced past them, two
// operators to a vector: operators 1 and 3 side by side, and 2 and 4, both cores of each. Handed out as
// each operator's two sub-steps of both cores for the carriers, and operator 4's sub-steps for its
// feedback chain.
template <typename Lanes>
[[gnu::always_inline]] inline void pairPhases (FMVoice& v, const double (*increment)[4], Double4 (*carrierPhases)[4],
                                               Double2* op4Phases) noexcept
{
    Double4 left, right, leftStep, rightStep;
    std::memcpy (&left, v.phase[0], sizeof (Double4));
    std::memcpy (&right, v.phase[1], sizeof (Double4));
    std::memcpy (&leftStep, increment[0], sizeof (Double4));
    std::memcpy (&rightStep, increment[1], sizeof (Double4));
    Double4 odd = Lanes::template shuffle<0, 4, 2, 6> (left, right);  // operators 1 and 3, left and right
    Double4 even = Lanes::template shuffle<1, 5, 3, 7> (left, right); // operators 2 and 4
    const Double4 oddStep = Lanes::template shuffle<0, 4, 2, 6> (leftStep, rightStep);
    const Double4 evenStep = Lanes::template shuffle<1, 5, 3, 7> (leftStep, rightStep);

    Double4 odds[kSubSteps], evens[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        odds[sub] = odd;
        evens[sub] = even;
        odd = Lanes::step (odd, oddStep);
        even = Lanes::step (even, evenStep);
    }
    left = Lanes::template shuffle<0, 4, 2, 6> (odd, even);
    right = Lanes::template shuffle<1, 5, 3, 7> (odd, even);
    std::memcpy (v.phase[0], &left, sizeof (Double4));
    std::memcpy (v.phase[1], &right, sizeof (Double4));

#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half)
    {
        const Double4& a = odds[2 * half];
        const Double4& b = odds[2 * half + 1];
        const Double4& c = evens[2 * half];
        const Double4& d = evens[2 * half + 1];
        carrierPhases[half][0] = Lanes::template shuffle<0, 1, 4, 5> (a, b);
        carrierPhases[half][2] = Lanes::template shuffle<2, 3, 6, 7> (a, b);
        carrierPhases[half][1] = Lanes::template shuffle<0, 1, 4, 5> (c, d);
        carrierPhases[half][3] = Lanes::template shuffle<2, 3, 6, 7> (c, d);
    }
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
        op4Phases[sub] = simd::highHalf (evens[sub]);
}

// The phases of the one core's four operators over the four sub-steps, advanced past them: phases[op]
// holds the four sub-steps of operator op.
template <typename Lanes>
[[gnu::always_inline]] inline void monoPhases (FMVoice& v, const double* increment, Double4* phases) noexcept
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
        p = Lanes::step (p, step);
    }
    std::memcpy (v.phase[0], &p, sizeof (Double4));
    const Double4 t0 = Lanes::template shuffle<0, 4, 2, 6> (rows[0], rows[1]),
                  t1 = Lanes::template shuffle<1, 5, 3, 7> (rows[0], rows[1]);
    const Double4 t2 = Lanes::template shuffle<0, 4, 2, 6> (rows[2], rows[3]),
                  t3 = Lanes::template shuffle<1, 5, 3, 7> (rows[2], rows[3]);
    phases[0] = Lanes::template shuffle<0, 1, 4, 5> (t0, t2);
    phases[1] = Lanes::template shuffle<0, 1, 4, 5> (t1, t3);
    phases[2] = Lanes::template shuffle<2, 3, 6, 7> (t0, t2);
    phases[3] = Lanes::template shuffle<2, 3, 6, 7> (t1, t3);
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
[[gnu::always_inline]] inline void inRounds (Round&& round) noexcept
{
    if constexpr (first < last)
    {
        round (std::integral_constant<int, first> {});
        inRounds<first + 1, last> (round);
    }
}

// `updated` in the lanes whose stage (s0 to s3) has a sub-step in this round, `kept` in the others.
template <typename Lanes, int round, int s0, int s1, int s2, int s3>
[[gnu::always_inline]] inline Double4 keepIdle (const Double4& updated, const Double4& kept) noexcept
{
    return Lanes::template shuffle < busyIn (round, s0) ? 0 : 4, busyIn (round, s1) ? 1 : 5, busyIn (round, s2) ? 2 : 6,
           busyIn (round, s3) ? 3 : 7 > (updated, kept);
}

// One round of the stages s0 to s3 in the lanes of the state z1, z2, from its input x.
template <typename Lanes, int round, int s0, int s1, int s2, int s3>
[[gnu::always_inline]] inline void wavefrontStep (const BiquadSection<Double4>& filter, Double4& z1, Double4& z2,
                                                  Double4& y, const Double4& x) noexcept
{
    Double4 nextZ1 = z1, nextZ2 = z2;
    y = filter.process (x, nextZ1, nextZ2);
    z1 = keepIdle<Lanes, round, s0, s1, s2, s3> (nextZ1, z1);
    z2 = keepIdle<Lanes, round, s0, s1, s2, s3> (nextZ2, z2);
}

// The anti-alias stages, alike in every stage and core, in every lane, their states at 0.
[[gnu::always_inline]] inline BiquadSection<Double4> antiAliasWavefront (const FMVoice& v) noexcept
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

// One round of the one core's stages, lane s for stage s.
template <typename Lanes, int round>
[[gnu::always_inline]] inline void monoWavefrontRound (BiquadSection<Double4>& stages, Double4& y,
                                                       const Double4& carriers) noexcept
{
    // Stage 0 takes this round's sub-step of the carrier, every later stage its forerunner's output.
    const Double4 x = Lanes::template shuffle<4 + (round < 4 ? round : 3), 0, 1, 2> (y, carriers);
    wavefrontStep<Lanes, round, 0, 1, 2, 3> (stages, stages.z1, stages.z2, y, x);
}

// The anti-alias stages of the one core on the wavefront, lane s for stage s, from the voice's record
// and back to it: where four lanes share a register, the four stages run side by side.
template <typename Lanes>
struct MonoWavefront
{
    BiquadSection<Double4> stages;

    [[gnu::always_inline]] explicit MonoWavefront (const FMVoice& v) noexcept : stages (antiAliasWavefront (v))
    {
        const auto& st = v.antiAliasState;
        stages.z1 = Double4 { st[0].z1[0], st[1].z1[0], st[2].z1[0], st[3].z1[0] };
        stages.z2 = Double4 { st[0].z2[0], st[1].z2[0], st[2].z2[0], st[3].z2[0] };
    }

    // The output sample from the four sub-steps' carriers; between() runs midway, work of its own to
    // fill the stages' waits.
    template <typename Between>
    [[gnu::always_inline]] double run (const Double4& carriers, Between&& between) noexcept
    {
        Double4 y {};
        const auto round = [&](auto r) __attribute__ ((always_inline))
        {
            monoWavefrontRound<Lanes, decltype (r)::value> (stages, y, carriers);
        };
        inRounds<0, 3> (round);
        between();
        inRounds<3, kWavefrontRounds> (round);
        return y[3];
    }

    [[gnu::always_inline]] void storeTo (FMVoice& v) const noexcept
    {
        auto& st = v.antiAliasState;
        for (int stage = 0; stage < 4; ++stage)
        {
            st[stage].z1[0] = stages.z1[stage];
            st[stage].z2[0] = stages.z2[stage];
        }
    }
};

// The same stage after stage, where a register holds two lanes: the wavefront's lanes would move
// between the halves of its vectors at every round.
struct MonoStages
{
    BiquadSection<double> stages[4];

    [[gnu::always_inline]] explicit MonoStages (const FMVoice& v) noexcept
    {
        const auto& f = v.antiAliasLanes;
        for (int stage = 0; stage < 4; ++stage)
        {
            const auto& st = v.antiAliasState[stage];
            stages[stage] = { f.b0[0], f.b1[0], f.b2[0], f.a1[0], f.a2[0], st.z1[0], st.z2[0] };
        }
    }

    template <typename Between>
    [[gnu::always_inline]] double run (const Double4& carriers, Between&& between) noexcept
    {
        double c[kSubSteps] = { carriers[0], carriers[1], carriers[2], carriers[3] };
#pragma GCC unroll 4
        for (int stage = 0; stage < 4; ++stage)
        {
#pragma GCC unroll 4
            for (int sub = 0; sub < kSubSteps; ++sub)
                c[sub] = stages[stage].process (c[sub]);
            if (stage == 1)
                between();
        }
        return c[kSubSteps - 1];
    }

    [[gnu::always_inline]] void storeTo (FMVoice& v) const noexcept
    {
        for (int stage = 0; stage < 4; ++stage)
        {
            v.antiAliasState[stage].z1[0] = stages[stage].z1;
            v.antiAliasState[stage].z2[0] = stages[stage].z2;
        }
    }
};

// The anti-alias stages of both cores, two stages to a state: stages 0 and 1 in the first (lanes 0 and
// 1 the left and right core of stage 0, lanes 2 and 3 of stage 1), stages 2 and 3 in the second. Every
// stage has the same coefficients, held once: with a copy for each half the sample's loop runs out of
// registers.
struct PairWavefront
{
    BiquadSection<Double4> filter; // the coefficients; its own state stays unused
    Double4 z1[2], z2[2];
};

// One round of both cores' stages in the lanes of a PairWavefront.
template <typename Lanes, int round>
[[gnu::always_inline]] inline void pairWavefrontRound (PairWavefront& w, Double4* y, const Double2* carriers) noexcept
{
    // Stage 0 takes this round's sub-step of the carriers, every later stage its forerunner's output
    // from the round before.
    const Double4 early = simd::join (carriers[round < kSubSteps ? round : kSubSteps - 1], simd::lowHalf (y[0]));
    const Double4 late = Lanes::template shuffle<2, 3, 4, 5> (y[0], y[1]);
    if constexpr (busyIn (round, 0) || busyIn (round, 1))
        wavefrontStep<Lanes, round, 0, 0, 1, 1> (w.filter, w.z1[0], w.z2[0], y[0], early);
    if constexpr (busyIn (round, 2) || busyIn (round, 3))
        wavefrontStep<Lanes, round, 2, 2, 3, 3> (w.filter, w.z1[1], w.z2[1], y[1], late);
}

// The anti-alias stages of both cores over one output sample's four carriers (see
// pairWavefrontRound()); gives the output sample of both cores.
template <typename Lanes>
[[gnu::always_inline]] inline Double2 pairWavefront (PairWavefront& w, const Double2* carriers) noexcept
{
    Double4 y[2] = {};
    const auto round = [&](auto r) __attribute__ ((always_inline))
    {
        pairWavefrontRound<Lanes, decltype (r)::value> (w, y, carriers);
    };
    inRounds<0, kWavefrontRounds> (round);
    return simd::highHalf (y[1]);
}

[[gnu::always_inline]] inline PairWavefront loadPairWavefront (const FMVoice& v) noexcept
{
    PairWavefront w;
    w.filter = antiAliasWavefront (v);
    const auto& st = v.antiAliasState;
    for (int half = 0; half < 2; ++half)
    {
        w.z1[half] = simd::join (simd::load<Double2> (st[2 * half].z1), simd::load<Double2> (st[2 * half + 1].z1));
        w.z2[half] = simd::join (simd::load<Double2> (st[2 * half].z2), simd::load<Double2> (st[2 * half + 1].z2));
    }
    return w;
}

[[gnu::always_inline]] inline void storePairWavefront (FMVoice& v, const PairWavefront& w) noexcept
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
template <typename Lanes, int routing>
[[gnu::always_inline]] inline void pairCarrierHalf (const OperatorInputs& in, const Double4 (*phases)[4],
                                                    const Double2* y4, Double4 gain1, Double4 gain2, int half,
                                                    Double2* c) noexcept
{
    Double4 feedback;
    std::memcpy (&feedback, &y4[2 * half], sizeof (Double4));
    const Double4 both = quadCarrier<Lanes, routing> (*in.steps, phases[half], feedback, in, gain1, gain2);
    std::memcpy (&c[2 * half], &both, sizeof (Double4));
}

// Calls sample(i, place) for i from 0 to count - 1, two at a time, place 0 or 1 by the sample's place in
// its pair, so that a sample's own values and the next one's are told apart at compile time.
template <typename Sample>
[[gnu::always_inline]] inline void inPairs (int count, Sample& sample) noexcept
{
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        sample (i, std::integral_constant<int, 0> {});
        sample (i + 1, std::integral_constant<int, 1> {});
    }
    if (i < count)
        sample (i, std::integral_constant<int, 0> {});
}

// The operators and the output chain of `count` output samples (at most kChunkSamples) of a stereo
// voice, software-pipelined: each pass works out the phases of the next sample and runs its feedback
// chain, while the carriers, anti-alias and output stages of this sample, whose chain ran a pass
// earlier, take their turn. The chain waits on itself from sub-step to sub-step; its four sub-steps
// are spread between the other stages so that only one of them at a time waits in the processor's
// queues, and the rest of the sample keeps the processor busy meanwhile instead of waiting behind it.
template <typename Lanes, int routing>
[[gnu::always_inline]] inline void runPairChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left,
                                                 double* right) noexcept
{
    Double4 phases[2][2][4]; // two sub-steps of each operator, of this sample ([i & 1]) and the next
    Double2 op4Phases[kSubSteps];
    pairPhases<Lanes> (v, inputs[0].increment, phases[0], op4Phases);

    const SineSteps& steps = *v.sineSteps;
    const double feedback = v.patch.feedback * 0.5;
    Double2 fb1 = simd::load<Double2> (v.fb1), fb2 = simd::load<Double2> (v.fb2);
    Double2 y4[2][kSubSteps]; // operator 4's outputs, alike by sample
    for (int sub = 0; sub < kSubSteps; ++sub)
        y4[0][sub] = feedbackStep<Lanes> (fb1, fb2, steps, feedback, op4Phases[sub]);

    const Double2 carrier1Gain = simd::load<Double2> (v.carrierGain),
                  carrier2Gain = simd::load<Double2> (v.carrier2Gain);
    const Double4 gain1 = simd::join (carrier1Gain, carrier1Gain), gain2 = simd::join (carrier2Gain, carrier2Gain);
    PairWavefront antiAlias = loadPairWavefront (v);
    OutputChain chain (v);
    // One sample; `now` alternates between 0 and 1 with the sample and is known at compile time, so that
    // the two samples' phases and outputs of operator 4 can stay in registers.
    const auto sample = [&](int i, auto nowTag) __attribute__ ((always_inline))
    {
        constexpr int now = decltype (nowTag)::value, ahead = now ^ 1;
        const bool more = i + 1 < count;
        if (more)
            pairPhases<Lanes> (v, inputs[i + 1].increment, phases[ahead], op4Phases);
        const auto chainAhead = [&](int sub) __attribute__ ((always_inline))
        {
            if (more)
                y4[ahead][sub] = feedbackStep<Lanes> (fb1, fb2, steps, feedback, op4Phases[sub]);
        };

        const OperatorInputs in = operatorInputs (v, inputs[i]);
        Double2 c[kSubSteps];
        chainAhead (0);
        pairCarrierHalf<Lanes, routing> (in, phases[now], y4[now], gain1, gain2, 0, c);
        chainAhead (1);
        pairCarrierHalf<Lanes, routing> (in, phases[now], y4[now], gain1, gain2, 1, c);
        chainAhead (2);
        const Double2 antiAliased = pairWavefront<Lanes> (antiAlias, c);
        chainAhead (3);
        const Double2 y = chain.step (inputs[i], antiAliased);
        left[i] = y[0];
        right[i] = y[1];
    };
    inPairs (count, sample);
    chain.storeTo (v);
    storePairWavefront (v, antiAlias);
    simd::store (v.fb1, fb1);
    simd::store (v.fb2, fb2);
}

// The same for a mono voice's one core, its four sub-steps side by side, pipelined as runPairChunk() is.
template <typename Lanes, int routing>
[[gnu::always_inline]] inline void runMonoChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left,
                                                 double* right) noexcept
{
    Double4 phases[2][4]; // the four sub-steps of each operator, of this sample ([i & 1]) and the next
    monoPhases<Lanes> (v, inputs[0].increment[0], phases[0]);

    const SineSteps& steps = *v.sineSteps;
    const double feedback = v.patch.feedback * 0.5;
    double fb1 = v.fb1[0], fb2 = v.fb2[0];
    double y4[2][kSubSteps]; // operator 4's outputs, alike by sample
    for (int sub = 0; sub < kSubSteps; ++sub)
        y4[0][sub] = feedbackStep<Lanes> (fb1, fb2, steps, feedback, phases[0][3][sub]);

    const Double4 gain1 = splat<Double4> (v.carrierGain[0]), gain2 = splat<Double4> (v.carrier2Gain[0]);
    std::conditional_t<Lanes::kFourLanesARegister, MonoWavefront<Lanes>, MonoStages> antiAlias (v);
    OutputChain chain (v);
    // One sample, `now` known at compile time as in runPairChunk().
    const auto sample = [&](int i, auto nowTag) __attribute__ ((always_inline))
    {
        constexpr int now = decltype (nowTag)::value, ahead = now ^ 1;
        const bool more = i + 1 < count;
        if (more)
            monoPhases<Lanes> (v, inputs[i + 1].increment[0], phases[ahead]);
        const auto chainAhead = [&](int sub) __attribute__ ((always_inline))
        {
            if (more)
                y4[ahead][sub] = feedbackStep<Lanes> (fb1, fb2, steps, feedback, phases[ahead][3][sub]);
        };

        const OperatorInputs in = operatorInputs (v, inputs[i]);
        chainAhead (0);
        const Double4 carriers = quadCarrier<Lanes, routing> (
            steps, phases[now], Double4 { y4[now][0], y4[now][1], y4[now][2], y4[now][3] }, in, gain1, gain2);
        chainAhead (1);
        const double antiAliased = antiAlias.run (
            carriers, [&]() __attribute__ ((always_inline)) { chainAhead (2); });
        chainAhead (3);
        const Double2 out = chain.step (inputs[i], Double2 { antiAliased, antiAliased });
        left[i] = out[0];
        right[i] = out[1];
    };
    inPairs (count, sample);
    chain.storeTo (v);
    antiAlias.storeTo (v);
    v.fb1[0] = fb1;
    v.fb2[0] = fb2;
}

// The chunk of the voice's layout: its two cores side by side, or its one core.
template <typename Lanes, int routing>
__attribute__ ((always_inline)) inline void runChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left,
                                                      double* right) noexcept
{
    if (v.stereo)
        runPairChunk<Lanes, routing> (v, inputs, count, left, right);
    else
        runMonoChunk<Lanes, routing> (v, inputs, count, left, right);
}
} // namespace drum::fmdetail

#pragma GCC diagnostic pop
