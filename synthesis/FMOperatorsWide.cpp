#include "synthesis/FMOperators.h"

namespace drum::fmdetail
{
#if KELVO_FM_WIDE_OPERATORS
namespace
{
// Two sub-steps of both cores side by side in a vector of four, for processors with AVX2: lanes 0 and 1
// are the cores in the earlier sub-step, lanes 2 and 3 in the later. Every lane operation is again the
// one of the mono path in the same order, and no fused multiply-add is used, so the wide path gives the
// same numbers as the narrow one.
using Quad = double __attribute__ ((vector_size (32)));
using QuadBits = int64_t __attribute__ ((vector_size (32)));

__attribute__ ((target ("avx2"), always_inline)) inline Quad quadOf (Pair earlier, Pair later) noexcept
{
    return __builtin_shufflevector (earlier, later, 0, 1, 2, 3);
}

__attribute__ ((target ("avx2"), always_inline)) inline Pair earlierHalf (Quad x) noexcept { return __builtin_shufflevector (x, x, 0, 1); }
__attribute__ ((target ("avx2"), always_inline)) inline Pair laterHalf (Quad x) noexcept { return __builtin_shufflevector (x, x, 2, 3); }

// The table sine of four lanes, as tableSin computes it for each; the caller has made sure that the
// operators are tame.
__attribute__ ((target ("avx2"), always_inline)) inline Quad quadSin (const SineSteps& steps, Quad x) noexcept
{
    const Quad k = x * kTableStepsPerRadian;
    const Quad shifted = k + kRoundingShift;
    const Quad nearest = shifted - kRoundingShift;
    const QuadBits above = nearest > k;   // all ones where the floor is one less than the nearest
    const QuadBits index = ((QuadBits) shifted + above) & (kTableSize - 1);
    const Quad whole = nearest - (Quad) ((QuadBits) (Quad { 1.0, 1.0, 1.0, 1.0 }) & above);

    // Byte offsets of the four table steps, shifted in the vector rather than lane by lane.
    const QuadBits offset = index << 4;
    const auto* bytes = reinterpret_cast<const unsigned char*> (steps.entry);
    Pair e0, e1, e2, e3;
    std::memcpy (&e0, bytes + offset[0], sizeof (Pair));
    std::memcpy (&e1, bytes + offset[1], sizeof (Pair));
    std::memcpy (&e2, bytes + offset[2], sizeof (Pair));
    std::memcpy (&e3, bytes + offset[3], sizeof (Pair));
    const Quad a = quadOf (e0, e2), b = quadOf (e1, e3);
    const Quad value = __builtin_shufflevector (a, b, 0, 4, 2, 6);
    const Quad slope = __builtin_shufflevector (a, b, 1, 5, 3, 7);
    return value + slope * (k - whole);
}

// carrier() for two sub-steps at once, with the same terms in the same order.
template <int routing>
__attribute__ ((target ("avx2"), always_inline)) inline Quad quadCarrier (const SineSteps& steps, const Quad* ph, Quad y4, const OperatorInputs& in,
                                                                          Quad gain1, Quad gain2) noexcept
{
    const auto sine = [&steps] (Quad x) __attribute__ ((target ("avx2"), always_inline)) { return quadSin (steps, x); };
    const double i2 = in.index[1], i3 = in.index[2], i4 = in.index[3];
    if constexpr (routing == 0)
        return sine (ph[0] + i2 * sine (ph[1] + i3 * sine (ph[2] + i4 * y4))) * in.env;
    else if constexpr (routing == 1)
        return sine (ph[0] + i2 * sine (ph[1])) * in.env * gain1 + sine (ph[2] + i4 * y4) * in.env2 * gain2;
    else if constexpr (routing == 3)
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2] + i4 * y4)) * in.env;
    else
        return sine (ph[0] + i2 * sine (ph[1]) + i3 * sine (ph[2]) + i4 * y4) * in.env;
}

// pairPhases() of tame operators, two operators to a vector: operators 1 and 3 side by side, and 2 and
// 4, both cores of each. Handed out as each operator's two sub-steps of both cores for the carriers,
// and operator 4's sub-steps for its feedback chain.
__attribute__ ((target ("avx2"), always_inline)) inline void quadPhases (FMVoice& v, const double (*increment)[4], Quad (*carrierPhases)[4],
                                                                         Pair* op4Phases) noexcept
{
    Quad left, right, leftStep, rightStep;
    std::memcpy (&left, v.phase[0], sizeof (Quad));
    std::memcpy (&right, v.phase[1], sizeof (Quad));
    std::memcpy (&leftStep, increment[0], sizeof (Quad));
    std::memcpy (&rightStep, increment[1], sizeof (Quad));
    Quad odd = __builtin_shufflevector (left, right, 0, 4, 2, 6);    // operators 1 and 3, left and right
    Quad even = __builtin_shufflevector (left, right, 1, 5, 3, 7);   // operators 2 and 4
    const Quad oddStep = __builtin_shufflevector (leftStep, rightStep, 0, 4, 2, 6);
    const Quad evenStep = __builtin_shufflevector (leftStep, rightStep, 1, 5, 3, 7);
    const Quad turn { kTwoPi, kTwoPi, kTwoPi, kTwoPi };

    Quad odds[kSubSteps], evens[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        odds[sub] = odd;
        evens[sub] = even;
        odd += oddStep;
        odd -= (Quad) ((QuadBits) turn & (odd > turn));
        even += evenStep;
        even -= (Quad) ((QuadBits) turn & (even > turn));
    }
    left = __builtin_shufflevector (odd, even, 0, 4, 2, 6);
    right = __builtin_shufflevector (odd, even, 1, 5, 3, 7);
    std::memcpy (v.phase[0], &left, sizeof (Quad));
    std::memcpy (v.phase[1], &right, sizeof (Quad));

#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half)
    {
        const Quad& a = odds[2 * half];
        const Quad& b = odds[2 * half + 1];
        const Quad& c = evens[2 * half];
        const Quad& d = evens[2 * half + 1];
        carrierPhases[half][0] = __builtin_shufflevector (a, b, 0, 1, 4, 5);
        carrierPhases[half][2] = __builtin_shufflevector (a, b, 2, 3, 6, 7);
        carrierPhases[half][1] = __builtin_shufflevector (c, d, 0, 1, 4, 5);
        carrierPhases[half][3] = __builtin_shufflevector (c, d, 2, 3, 6, 7);
    }
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
        op4Phases[sub] = __builtin_shufflevector (evens[sub], evens[sub], 2, 3);
}

// The stereo cores of tame operators as runCorePair lays them out, with the carriers of two sub-steps
// at once in vectors of four.
template <int routing>
__attribute__ ((target ("avx2"), flatten)) void runCorePairWide (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    Quad phases[2][4];   // two sub-steps of each operator
    Pair op4Phases[kSubSteps];
    quadPhases (v, increment, phases, op4Phases);
    Pair y4[kSubSteps];
    pairFeedback<false> (v, in, op4Phases, y4);

    const Pair carrier1Gain = pairOf (v.carrierGain[0], v.carrierGain[1]);
    const Pair carrier2Gain = pairOf (v.carrier2Gain[0], v.carrier2Gain[1]);
    const Quad gain1 = quadOf (carrier1Gain, carrier1Gain), gain2 = quadOf (carrier2Gain, carrier2Gain);
    Pair c[kSubSteps];
#pragma GCC unroll 2
    for (int sub = 0; sub < kSubSteps; sub += 2)
    {
        Quad feedback;
        std::memcpy (&feedback, &y4[sub], sizeof (Quad));
        const Quad both = quadCarrier<routing> (*in.steps, phases[sub / 2], feedback, in, gain1, gain2);
        std::memcpy (&c[sub], &both, sizeof (Quad));
    }
    pairAntiAlias (v, c, out);
}

// monoAntiAlias() with the four stages side by side, lane s for stage s, on a wavefront: in round d
// stage s filters sub-step d - s, its input the output of stage s - 1 in the round before. Lanes
// without a sub-step in a round keep their state. Each stage sees the same inputs in the same order.
template <int round>
__attribute__ ((target ("avx2"), always_inline)) inline Quad keepIdle (Quad updated, Quad kept) noexcept
{
    // Stage s has a sub-step in this round when 0 <= round - s < 4.
    constexpr bool busy[4] = { round < 4, round >= 1 && round < 5, round >= 2 && round < 6, round >= 3 };
    return Quad { busy[0] ? updated[0] : kept[0], busy[1] ? updated[1] : kept[1], busy[2] ? updated[2] : kept[2],
                  busy[3] ? updated[3] : kept[3] };
}

template <int round>
__attribute__ ((target ("avx2"), always_inline)) inline void wavefrontRound (const Quad* coefficients, Quad& z1, Quad& z2, Quad& y,
                                                                             const Quad& carriers) noexcept
{
    // Stage 0 takes this round's sub-step of the carrier, every later stage its forerunner's output.
    const Quad x = __builtin_shufflevector (y, carriers, 4 + (round < 4 ? round : 3), 0, 1, 2);
    const Quad& b0 = coefficients[0];
    const Quad& b1 = coefficients[1];
    const Quad& b2 = coefficients[2];
    const Quad& a1 = coefficients[3];
    const Quad& a2 = coefficients[4];
    const Quad out = b0 * x + z1;
    const Quad nextZ1 = b1 * x - a1 * out + z2;
    const Quad nextZ2 = b2 * x - a2 * out;
    z1 = keepIdle<round> (nextZ1, z1);
    z2 = keepIdle<round> (nextZ2, z2);
    y = out;
}

__attribute__ ((target ("avx2"), always_inline)) inline double quadAntiAlias (FMVoice& v, Quad carriers) noexcept
{
    const auto& st = v.antiAlias[0];
    const Quad coefficients[5] = { Quad { st[0].b0, st[1].b0, st[2].b0, st[3].b0 }, Quad { st[0].b1, st[1].b1, st[2].b1, st[3].b1 },
                                   Quad { st[0].b2, st[1].b2, st[2].b2, st[3].b2 }, Quad { st[0].a1, st[1].a1, st[2].a1, st[3].a1 },
                                   Quad { st[0].a2, st[1].a2, st[2].a2, st[3].a2 } };
    Quad z1 { st[0].z1, st[1].z1, st[2].z1, st[3].z1 };
    Quad z2 { st[0].z2, st[1].z2, st[2].z2, st[3].z2 };
    Quad y {};
    wavefrontRound<0> (coefficients, z1, z2, y, carriers);
    wavefrontRound<1> (coefficients, z1, z2, y, carriers);
    wavefrontRound<2> (coefficients, z1, z2, y, carriers);
    wavefrontRound<3> (coefficients, z1, z2, y, carriers);
    wavefrontRound<4> (coefficients, z1, z2, y, carriers);
    wavefrontRound<5> (coefficients, z1, z2, y, carriers);
    wavefrontRound<6> (coefficients, z1, z2, y, carriers);
    for (int stage = 0; stage < 4; ++stage)
    {
        v.antiAlias[0][stage].z1 = z1[stage];
        v.antiAlias[0][stage].z2 = z2[stage];
    }
    return y[3];
}

// The one core of tame operators as runCore lays it out, with the carriers of all four sub-steps at once.
template <int routing>
__attribute__ ((target ("avx2"), flatten)) double runCoreWide (FMVoice& v, const OperatorInputs& in, const double* increment) noexcept
{
    // The four operators side by side, advanced through the sub-steps, then turned into each
    // operator's four sub-steps.
    Quad p, step, rows[kSubSteps];
    std::memcpy (&p, v.phase[0], sizeof (Quad));
    std::memcpy (&step, increment, sizeof (Quad));
    const Quad turn { kTwoPi, kTwoPi, kTwoPi, kTwoPi };
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        rows[sub] = p;
        p += step;
        p -= (Quad) ((QuadBits) turn & (p > turn));
    }
    std::memcpy (v.phase[0], &p, sizeof (Quad));
    const Quad t0 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 2, 6), t1 = __builtin_shufflevector (rows[0], rows[1], 1, 5, 3, 7);
    const Quad t2 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 2, 6), t3 = __builtin_shufflevector (rows[2], rows[3], 1, 5, 3, 7);
    const Quad phases[4] = { __builtin_shufflevector (t0, t2, 0, 1, 4, 5), __builtin_shufflevector (t1, t3, 0, 1, 4, 5),
                             __builtin_shufflevector (t0, t2, 2, 3, 6, 7), __builtin_shufflevector (t1, t3, 2, 3, 6, 7) };
    double op4Phases[kSubSteps];
    std::memcpy (op4Phases, &phases[3], sizeof (Quad));
    double y4[kSubSteps];
    monoFeedback<false> (v, in, op4Phases, y4);

    const double g1 = v.carrierGain[0], g2 = v.carrier2Gain[0];
    const Quad all = quadCarrier<routing> (*in.steps, phases, Quad { y4[0], y4[1], y4[2], y4[3] }, in, Quad { g1, g1, g1, g1 },
                                           Quad { g2, g2, g2, g2 });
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
