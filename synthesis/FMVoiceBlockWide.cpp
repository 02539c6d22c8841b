// Four-lane values pass only between functions inlined into the AVX2 clones (see FMOperators.h); the
// compiler reports such warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/FMOperatorsQuad.h"
#include "synthesis/FMVoiceBlock.h"

#include <type_traits>

namespace drum::fmdetail
{
#if KELVO_FM_WIDE_OPERATORS
namespace
{
// Calls sample(i, place) for i from 0 to count - 1, two at a time, place 0 or 1 by the sample's place in
// its pair, so that a sample's own values and the next one's are told apart at compile time.
template <typename Sample>
KELVO_WIDE void inPairs (int count, Sample& sample) noexcept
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

// runWideChunk() of a stereo voice, software-pipelined: each pass works out the phases of the next
// sample and runs its feedback chain, while the carriers, anti-alias and output stages of this sample,
// whose chain ran a pass earlier, take their turn. The chain waits on itself from sub-step to sub-step;
// its four sub-steps are spread between the other stages so that only one of them at a time waits in
// the processor's queues, and the rest of the sample keeps the processor busy meanwhile instead of
// waiting behind it.
template <int routing>
KELVO_WIDE_TARGET __attribute__ ((flatten)) void runChunkPairWide (FMVoice& v, const SampleInputs* inputs, int count,
                                                                   double* left, double* right) noexcept
{
    Double4 phases[2][2][4]; // two sub-steps of each operator, of this sample ([i & 1]) and the next
    Double2 op4Phases[kSubSteps];
    quadPhases (v, inputs[0].increment, phases[0], op4Phases);

    const OperatorInputs chainInputs { v.sineSteps, nullptr, 0.0, 0.0, v.patch.feedback * 0.5 };
    Double2 fb1 = simd::load<simd::Double2> (v.fb1), fb2 = simd::load<simd::Double2> (v.fb2);
    Double2 y4[2][kSubSteps]; // operator 4's outputs, alike by sample
    for (int sub = 0; sub < kSubSteps; ++sub)
        y4[0][sub] = floorFeedbackStep (fb1, fb2, chainInputs, op4Phases[sub]);

    const Double2 carrier1Gain = simd::load<simd::Double2> (v.carrierGain),
                  carrier2Gain = simd::load<simd::Double2> (v.carrier2Gain);
    const Double4 gain1 = quadOf (carrier1Gain, carrier1Gain), gain2 = quadOf (carrier2Gain, carrier2Gain);
    PairWavefront antiAlias = loadPairWavefront (v);
    OutputChain chain (v);
    // One sample; `now` alternates between 0 and 1 with the sample and is known at compile time, so that
    // the two samples' phases and outputs of operator 4 can stay in registers.
    const auto sample = [&](int i, auto nowTag) __attribute__ ((always_inline)) KELVO_WIDE_TARGET
    {
        constexpr int now = decltype (nowTag)::value, ahead = now ^ 1;
        const bool more = i + 1 < count;
        if (more)
            quadPhases (v, inputs[i + 1].increment, phases[ahead], op4Phases);
        const auto chainAhead = [&](int sub) __attribute__ ((always_inline))
        {
            if (more)
                y4[ahead][sub] = floorFeedbackStep (fb1, fb2, chainInputs, op4Phases[sub]);
        };

        const OperatorInputs in = operatorInputs (v, inputs[i]);
        Double2 c[kSubSteps];
        chainAhead (0);
        pairCarrierHalf<routing> (in, phases[now], y4[now], gain1, gain2, 0, c);
        chainAhead (1);
        pairCarrierHalf<routing> (in, phases[now], y4[now], gain1, gain2, 1, c);
        chainAhead (2);
        const Double2 antiAliased = pairWavefront (antiAlias, c);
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

// runWideChunk() of a mono voice, pipelined as runChunkPairWide() is.
template <int routing>
KELVO_WIDE_TARGET __attribute__ ((flatten)) void runChunkWide (FMVoice& v, const SampleInputs* inputs, int count,
                                                               double* left, double* right) noexcept
{
    Double4 phases[2][4]; // the four sub-steps of each operator, of this sample ([i & 1]) and the next
    monoQuadPhases (v, inputs[0].increment[0], phases[0]);

    const OperatorInputs chainInputs { v.sineSteps, nullptr, 0.0, 0.0, v.patch.feedback * 0.5 };
    double fb1 = v.fb1[0], fb2 = v.fb2[0];
    double y4[2][kSubSteps]; // operator 4's outputs, alike by sample
    for (int sub = 0; sub < kSubSteps; ++sub)
        y4[0][sub] = floorFeedbackStep (fb1, fb2, chainInputs, phases[0][3][sub]);

    const double g1 = v.carrierGain[0], g2 = v.carrier2Gain[0];
    const Double4 gain1 { g1, g1, g1, g1 }, gain2 { g2, g2, g2, g2 };
    BiquadSection<Double4> stages = loadMonoWavefront (v);
    OutputChain chain (v);
    // One sample, `now` known at compile time as in runChunkPairWide().
    const auto sample = [&](int i, auto nowTag) __attribute__ ((always_inline)) KELVO_WIDE_TARGET
    {
        constexpr int now = decltype (nowTag)::value, ahead = now ^ 1;
        const bool more = i + 1 < count;
        if (more)
            monoQuadPhases (v, inputs[i + 1].increment[0], phases[ahead]);
        const auto chainAhead = [&](int sub) __attribute__ ((always_inline))
        {
            if (more)
                y4[ahead][sub] = floorFeedbackStep (fb1, fb2, chainInputs, phases[ahead][3][sub]);
        };

        const OperatorInputs in = operatorInputs (v, inputs[i]);
        chainAhead (0);
        const Double4 carriers = quadCarrier<routing> (
            *in.steps, phases[now], Double4 { y4[now][0], y4[now][1], y4[now][2], y4[now][3] }, in, gain1, gain2);
        chainAhead (1);
        Double4 y {};
        const auto round = [&](auto r) __attribute__ ((always_inline)) KELVO_WIDE_TARGET
        {
            wavefrontRound<decltype (r)::value> (stages, y, carriers);
        };
        inRounds<0, 3> (round);
        chainAhead (2);
        inRounds<3, kWavefrontRounds> (round);
        chainAhead (3);
        const Double2 out = chain.step (inputs[i], Double2 { y[3], y[3] });
        left[i] = out[0];
        right[i] = out[1];
    };
    inPairs (count, sample);
    chain.storeTo (v);
    storeMonoWavefront (v, stages);
    v.fb1[0] = fb1;
    v.fb2[0] = fb2;
}
} // namespace

template <int routing>
void runWideChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left, double* right) noexcept
{
    if (v.stereo)
        runChunkPairWide<routing> (v, inputs, count, left, right);
    else
        runChunkWide<routing> (v, inputs, count, left, right);
}

template void runWideChunk<0> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<1> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<2> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<3> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
#endif
} // namespace drum::fmdetail
