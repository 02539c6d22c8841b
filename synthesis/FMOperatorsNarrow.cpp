#include "synthesis/FMOperators.h"

namespace drum::fmdetail
{
namespace
{
// The four sub-steps of a mono voice's one core at the oversampled rate. The work is laid out by
// dependency rather than by sub-step: first the phases of all four sub-steps, then operator 4's
// feedback chain, then the carriers, which depend on nothing of each other, and last each anti-alias
// stage over the four sub-steps with its state in registers. Every value is computed by the same
// operations in the same order as sub-step by sub-step, so the result is the same to the last bit.
// Unchecked, the caller has made sure that the operators are tame (see modulationTame() and
// phasesWithinTurn()).
template <bool checked>
inline void monoPhases (FMVoice& v, const double* increment, double (*ph)[4]) noexcept
{
    for (int op = 0; op < 4; ++op)
    {
        double p = v.phase[0][op];
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
        {
            ph[sub][op] = p;
            if constexpr (checked)
                advance (p, increment[op]);
            else
                p = stepWithinTurn (p, increment[op]);
        }
        v.phase[0][op] = p;
    }
}


inline double monoAntiAlias (FMVoice& v, double* c) noexcept
{
    for (int s = 0; s < 4; ++s)
    {
        auto& state = v.antiAliasState[s];
        BiquadSection<double> stage = coreStageOf (v.antiAliasLanes, state);
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
            c[sub] = stage.process (c[sub]);
        state.z1[0] = stage.z1;
        state.z2[0] = stage.z2;
    }
    return c[kSubSteps - 1];
}


template <int routing, bool checked>
double runCore (FMVoice& v, const OperatorInputs& in, const double* increment) noexcept
{
    const SineSteps& steps = *in.steps;
    const auto sine = [&steps] (double x) { return tableSin<checked> (steps, x); };

    double ph[kSubSteps][4];
    monoPhases<checked> (v, increment, ph);
    const double op4Phases[kSubSteps] = { ph[0][3], ph[1][3], ph[2][3], ph[3][3] };
    double y4[kSubSteps];
    feedbackChain<checked> (v.fb1[0], v.fb2[0], in, op4Phases, y4);

    double c[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
        c[sub] = carrier<routing> (ph[sub], y4[sub], in, sine, v.carrierGain[0], v.carrier2Gain[0]);
    return monoAntiAlias (v, c);
}


// The phases of both cores for the four sub-steps of one output sample, advanced past them; ph[op][sub],
// so that two sub-steps of an operator lie side by side.
template <bool checked>
inline void pairPhases (FMVoice& v, const double (*increment)[4], Double2 (*ph)[kSubSteps]) noexcept
{
#pragma GCC unroll 4
    for (int op = 0; op < 4; ++op)
    {
        Double2 p { v.phase[0][op], v.phase[1][op] };
        const Double2 step { increment[0][op], increment[1][op] };
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
        {
            ph[op][sub] = p;
            if constexpr (checked)
                advancePair (p, step);
            else
                p = stepWithinTurn (p, step);
        }
        v.phase[0][op] = p[0];
        v.phase[1][op] = p[1];
    }
}


// Both cores of a stereo voice, laid out as runCore lays out one.
template <int routing, bool checked>
void runCorePair (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    const SineSteps& steps = *in.steps;
    const auto sine = [&steps] (Double2 x) { return pairSin<checked> (steps, x); };

    Double2 ph[4][kSubSteps];
    pairPhases<checked> (v, increment, ph);
    Double2 y4[kSubSteps];
    pairFeedback<checked> (v, in, ph[3], y4);

    const Double2 carrier1Gain = simd::load<simd::Double2> (v.carrierGain),
                  carrier2Gain = simd::load<simd::Double2> (v.carrier2Gain);
    Double2 c[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        const Double2 phases[4] = { ph[0][sub], ph[1][sub], ph[2][sub], ph[3][sub] };
        c[sub] = carrier<routing> (phases, y4[sub], in, sine, carrier1Gain, carrier2Gain);
    }
    pairAntiAlias (v, c, out);
}
} // namespace

template <int routing>
void runNarrowOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out,
                         bool tame) noexcept
{
    if (! v.stereo)
        out[0] = tame ? runCore<routing, false> (v, in, increment[0]) : runCore<routing, true> (v, in, increment[0]);
    else if (tame)
        runCorePair<routing, false> (v, in, increment, out);
    else
        runCorePair<routing, true> (v, in, increment, out);
}

template void runNarrowOperators<0> (FMVoice&, const OperatorInputs&, const double (*)[4], double*, bool) noexcept;
template void runNarrowOperators<1> (FMVoice&, const OperatorInputs&, const double (*)[4], double*, bool) noexcept;
template void runNarrowOperators<2> (FMVoice&, const OperatorInputs&, const double (*)[4], double*, bool) noexcept;
template void runNarrowOperators<3> (FMVoice&, const OperatorInputs&, const double (*)[4], double*, bool) noexcept;
} // namespace drum::fmdetail
