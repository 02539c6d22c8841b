// Four-lane values pass only between functions inlined into the AVX2 clones (see FMOperators.h); the
// compiler reports such warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/FMOperatorsQuad.h"

namespace drum::fmdetail
{
#if KELVO_FM_WIDE_OPERATORS
namespace
{
// The stereo cores of tame operators as runCorePair lays them out, with the carriers of two sub-steps
// at once in vectors of four.
template <int routing>
KELVO_WIDE_TARGET __attribute__ ((flatten)) void runCorePairWide (FMVoice& v, const OperatorInputs& in,
                                                                  const double (*increment)[4], double* out) noexcept
{
    Double4 phases[2][4]; // two sub-steps of each operator
    Double2 op4Phases[kSubSteps];
    quadPhases (v, increment, phases, op4Phases);
    Double2 y4[kSubSteps];
    pairFeedback<false> (v, in, op4Phases, y4);

    const Double2 carrier1Gain = simd::load<simd::Double2> (v.carrierGain),
                  carrier2Gain = simd::load<simd::Double2> (v.carrier2Gain);
    const Double4 gain1 = quadOf (carrier1Gain, carrier1Gain), gain2 = quadOf (carrier2Gain, carrier2Gain);
    Double2 c[kSubSteps];
    pairCarrierHalf<routing> (in, phases, y4, gain1, gain2, 0, c);
    pairCarrierHalf<routing> (in, phases, y4, gain1, gain2, 1, c);
    quadPairAntiAlias (v, c, out);
}

// The one core of tame operators as runCore lays it out, with the carriers of all four sub-steps at once.
template <int routing>
KELVO_WIDE_TARGET __attribute__ ((flatten)) double runCoreWide (FMVoice& v, const OperatorInputs& in,
                                                                const double* increment) noexcept
{
    Double4 phases[4];
    monoQuadPhases (v, increment, phases);
    double op4Phases[kSubSteps];
    std::memcpy (op4Phases, &phases[3], sizeof (Double4));
    double y4[kSubSteps];
    feedbackChain<false> (v.fb1[0], v.fb2[0], in, op4Phases, y4);

    const double g1 = v.carrierGain[0], g2 = v.carrier2Gain[0];
    const Double4 all = quadCarrier<routing> (*in.steps, phases, Double4 { y4[0], y4[1], y4[2], y4[3] }, in,
                                              Double4 { g1, g1, g1, g1 }, Double4 { g2, g2, g2, g2 });
    return quadAntiAlias (v, all);
}
} // namespace

template <int routing>
void runWideOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    if (! v.stereo)
        out[0] = runCoreWide<routing> (v, in, increment[0]);
    else
        runCorePairWide<routing> (v, in, increment, out);
}

template void runWideOperators<0> (FMVoice&, const OperatorInputs&, const double (*)[4], double*) noexcept;
template void runWideOperators<1> (FMVoice&, const OperatorInputs&, const double (*)[4], double*) noexcept;
template void runWideOperators<2> (FMVoice&, const OperatorInputs&, const double (*)[4], double*) noexcept;
template void runWideOperators<3> (FMVoice&, const OperatorInputs&, const double (*)[4], double*) noexcept;
#endif
} // namespace drum::fmdetail
