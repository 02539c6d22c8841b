#include "synthesis/FMVoice.h"

#include "synthesis/DrumMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace drum
{
namespace fmdetail
{
namespace
{
constexpr int kTableSize = 4096;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTableStepsPerRadian = 651.8986469044033;   // 4096 / 2 pi

// Adding and taking away 1.5 x 2^52 rounds a number below 2^51 in size to the nearest whole number,
// which then sits in the low bits of the sum (default rounding mode).
constexpr double kRoundingShift = 6755399441055744.0;
constexpr double kLargestShifted = 2251799813685248.0;   // 2^51

// The table as the interpolation reads it: for each step j the value T[j] and the slope T[j + 1] - T[j],
// both as the double arithmetic of the interpolation makes them, side by side so that one load fetches
// both.
struct SineSteps
{
    double entry[kTableSize][2];
};

const SineSteps& sineSteps() noexcept
{
    static const SineSteps steps = [] {
        SineSteps s {};
        const auto& table = sinTable();
        for (size_t j = 0; j < static_cast<size_t> (kTableSize); ++j)
        {
            const double a = table[j];
            s.entry[j][0] = a;
            s.entry[j][1] = static_cast<double> (table[j + 1]) - a;
        }
        return s;
    }();
    return steps;
}

// The table sine of an angle whose table position k is too large for the rounding shift, or not a
// number: floor and wrap by the library. Positions beyond 2^52 are whole numbers, so they land exactly
// on a table value. An infinite or not-a-number angle has no place on the circle and gives 0.
double wideTableSin (const SineSteps& steps, double k) noexcept
{
    if (! std::isfinite (k))
        return 0.0;
    const double whole = std::floor (k);
    double wrapped = std::fmod (whole, static_cast<double> (kTableSize));
    if (wrapped < 0.0)
        wrapped += kTableSize;
    const auto& e = steps.entry[static_cast<size_t> (wrapped)];
    return e[0] + e[1] * (k - whole);
}

// The table sine: k = x x 4096 / 2 pi; its floor i wraps to the table step j = i modulo 4096 (the low
// 12 bits, so negative angles wrap correctly); S = T[j] + (T[j + 1] - T[j]) x (k - i). The floor is the
// nearest whole number, one less where that lies above k.
// Unchecked, the caller has made sure that the angle is within reach of the rounding shift.
template <bool checked = true>
inline double tableSin (const SineSteps& steps, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    if (checked && ! (std::abs (k) < kLargestShifted))
        return wideTableSin (steps, k);
    const double shifted = k + kRoundingShift;
    const double nearest = shifted - kRoundingShift;
    const bool above = nearest > k;
    int64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const auto j = static_cast<size_t> ((bits - static_cast<int64_t> (above)) & (kTableSize - 1));
    const double whole = above ? nearest - 1.0 : nearest;
    const auto& e = steps.entry[j];
    return e[0] + e[1] * (k - whole);
}

// Builds the tables while the program starts, before any audio thread runs.
[[maybe_unused]] const bool s_tablesBuilt = sineSteps().entry[0][1] > 0.0;
} // namespace

const std::vector<float>& sinTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t (kTableSize + 1);
        for (int i = 0; i <= kTableSize; ++i)
            t[static_cast<size_t> (i)] = static_cast<float> (std::sin (kTwoPi * i / kTableSize));
        return t;
    }();
    return table;
}

double fastSin (double x) noexcept { return tableSin (sineSteps(), x); }
} // namespace fmdetail

namespace
{
using fmdetail::kLargestShifted;
using fmdetail::kRoundingShift;
using fmdetail::kTableSize;
using fmdetail::kTableStepsPerRadian;
using fmdetail::kTwoPi;
using fmdetail::SineSteps;
using fmdetail::tableSin;
using fmdetail::wideTableSin;

constexpr double kOversampling = 4.0;
constexpr double kNyquistShare = 0.45;       // highest frequency any filter or operator may reach, of a rate
constexpr double kAntiAliasShare = 0.4;      // anti-alias cut-off, of the output rate
constexpr double kLowestFilterHz = 10.0;
constexpr double kToneCeilingHz = 18000.0;
constexpr double kDcBlockHz = 20.0;
constexpr double kButterworth = 1.4142;      // divisor 2 x Q for Q 0.7071
constexpr double kClickBandDivisor = 1.8;    // Q 0.9
constexpr double kDcStage1Divisor = 1.0824;  // the two stages of a fourth-order Butterworth high-pass
constexpr double kDcStage2Divisor = 2.6132;
constexpr double kLongestRing = 2.5;         // seconds after the attack
constexpr double kReleaseTail = 0.05;
constexpr double kRingOverDecay = 1.2;
constexpr double kShortestTime = 1e-5;
constexpr double kOutputRamp = 0.0003;       // fade-in of the carrier, against a click at the start
constexpr double kIndexAttackStretch = 1.6;  // the modulation indices rise slower than the level
constexpr double kEToTheThreeMinusOne = 19.085536923187668;
constexpr double kSixtyDbInNepers = 6.91;
constexpr double kNoiseScale = 1.0 / 2147483648.0;   // 2^-31
constexpr size_t kAnchorMask = 31;                   // decays are taken exactly every 32nd sample

// Noise seeds: the recipe seed scrambled by the golden-ratio multiplier, its lowest bit cleared so that
// the mix constants (both odd) never give the shift register the stuck state 0.
constexpr uint32_t kGoldenRatioMultiplier = 0x9E3779B1u;
constexpr uint32_t kLeftNoiseMix = 0x0C6ED673u;
constexpr uint32_t kRightNoiseMix = 0x0C6F74A9u;
constexpr uint32_t kUnseededNoise = 5151u;

// Phase offsets of the right core's operators, in turns at full width, and its detuning per operator.
constexpr double kRightPhaseTurns[4] = { 0.0, 0.3, 0.55, 0.8 };
constexpr double kRightDetune[4] = { 0.0025, -0.006, 0.008, -0.01 };

// 2^x. Below 2^-54 in size the power rounds to 1 itself, which then needs no library call: most of a
// sound's length, once the pitch sweep has settled.
inline double octaves (double x) noexcept
{
    constexpr double kNegligible = 5.551115123125783e-17;   // 2^-54
    return std::abs (x) < kNegligible ? 1.0 : std::exp2 (x);
}

inline double attackCurve (double t, double length) noexcept
{
    return (length > 0.0 && t < length) ? (std::exp (3.0 * t / length) - 1.0) / kEToTheThreeMinusOne : 1.0;
}

inline double nextNoise (uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return static_cast<double> (x) * kNoiseScale - 1.0;
}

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

constexpr int kSubSteps = 4;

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

// The four sub-steps of a mono voice's one core at the oversampled rate. The work is laid out by
// dependency rather than by sub-step: first the phases of all four sub-steps, then operator 4's
// feedback chain, then the carriers, which depend on nothing of each other, and last each anti-alias
// stage over the four sub-steps with its state in registers. Every value is computed by the same
// operations in the same order as sub-step by sub-step, so the result is the same to the last bit.
// Unchecked, the caller has made sure that the operators are tame (see operatorsTame()).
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
                advanceWithinTurn (p, increment[op]);
        }
        v.phase[0][op] = p;
    }
}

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

inline double monoAntiAlias (FMVoice& v, double* c) noexcept
{
    for (auto& stage : v.antiAlias[0])
    {
        double z1 = stage.z1, z2 = stage.z2;
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
            c[sub] = filterStep (stage, z1, z2, c[sub]);
        stage.z1 = z1;
        stage.z2 = z2;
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
    monoFeedback<checked> (v, in, op4Phases, y4);

    double c[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
        c[sub] = carrier<routing> (ph[sub], y4[sub], in, sine, v.carrierGain[0], v.carrier2Gain[0]);
    return monoAntiAlias (v, c);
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

struct PairFilter
{
    Pair b0, b1, b2, a1, a2;

    PairFilter (const Biquad& left, const Biquad& right) noexcept
        : b0 (pairOf (left.b0, right.b0)), b1 (pairOf (left.b1, right.b1)), b2 (pairOf (left.b2, right.b2)),
          a1 (pairOf (left.a1, right.a1)), a2 (pairOf (left.a2, right.a2))
    {
    }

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

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
#define KELVO_FM_WIDE_OPERATORS 1
#else
#define KELVO_FM_WIDE_OPERATORS 0
#endif

#if KELVO_FM_WIDE_OPERATORS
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
#endif

// The phases of both cores for the four sub-steps of one output sample, advanced past them; ph[op][sub],
// so that two sub-steps of an operator lie side by side.
template <bool checked>
inline void pairPhases (FMVoice& v, const double (*increment)[4], Pair (*ph)[kSubSteps]) noexcept
{
#pragma GCC unroll 4
    for (int op = 0; op < 4; ++op)
    {
        Pair p = pairOf (v.phase[0][op], v.phase[1][op]);
        const Pair step = pairOf (increment[0][op], increment[1][op]);
#pragma GCC unroll 4
        for (int sub = 0; sub < kSubSteps; ++sub)
        {
            ph[op][sub] = p;
            if constexpr (checked)
                advancePair (p, step);
            else
                advancePairWithinTurn (p, step);
        }
        v.phase[0][op] = p[0];
        v.phase[1][op] = p[1];
    }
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

// Both cores of a stereo voice, laid out as runCore lays out one.
template <int routing, bool checked>
void runCorePair (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    const SineSteps& steps = *in.steps;
    const auto sine = [&steps] (Pair x) { return pairSin<checked> (steps, x); };

    Pair ph[4][kSubSteps];
    pairPhases<checked> (v, increment, ph);
    Pair y4[kSubSteps];
    pairFeedback<checked> (v, in, ph[3], y4);

    const Pair carrier1Gain = pairOf (v.carrierGain[0], v.carrierGain[1]);
    const Pair carrier2Gain = pairOf (v.carrier2Gain[0], v.carrier2Gain[1]);
    Pair c[kSubSteps];
#pragma GCC unroll 4
    for (int sub = 0; sub < kSubSteps; ++sub)
    {
        const Pair phases[4] = { ph[0][sub], ph[1][sub], ph[2][sub], ph[3][sub] };
        c[sub] = carrier<routing> (phases, y4[sub], in, sine, carrier1Gain, carrier2Gain);
    }
    pairAntiAlias (v, c, out);
}

#if KELVO_FM_WIDE_OPERATORS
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

bool wideOperatorsSupported() noexcept
{
    // The processor's features are read here rather than trusted to be known already, in case a voice
    // starts while the program's static objects are still being built.
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported;
}
#else
bool wideOperatorsSupported() noexcept { return false; }
#endif

// Whether the operators of this output sample are tame: every phase of a running core lies in 0 to
// 2 pi and every increment in 0 to pi (see advanceWithinTurn()), and the indices and the feedback
// are small enough that every operator angle stays within reach of the table sine's rounding shift
// (each sine term adds at most its index, as table values stay within 1, the feedback at most twice
// its halved amount). The increments are judged when they change. Not-a-number fails every test.
bool operatorsTame (const FMVoice& v, const OperatorInputs& in) noexcept
{
    constexpr double kReach = 1.0e12;   // radians, well inside 2^51 table steps
    const double modulation = std::abs (in.index[1]) + std::abs (in.index[2]) + std::abs (in.index[3]) + 2.0 * std::abs (in.feedback);
    if (! (v.incrementsTame && modulation < kReach))
        return false;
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
        largest = std::max (largest, bits);
    }
    return largest <= turn;
}

template <int routing>
void runOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    const bool tame = operatorsTame (v, in);
    if (! v.stereo)
    {
#if KELVO_FM_WIDE_OPERATORS
        if (tame && v.wideOperators)
            out[0] = runCoreWide<routing> (v, in, increment[0]);
        else
#endif
            out[0] = tame ? runCore<routing, false> (v, in, increment[0]) : runCore<routing, true> (v, in, increment[0]);
    }
#if KELVO_FM_WIDE_OPERATORS
    else if (tame && v.wideOperators)
        runCorePairWide<routing> (v, in, increment, out);
#endif
    else if (tame)
        runCorePair<routing, false> (v, in, increment, out);
    else
        runCorePair<routing, true> (v, in, increment, out);
}

uint32_t roundedSeed (float seed) noexcept
{
    const double rounded = std::round (static_cast<double> (seed));
    if (! (std::abs (rounded) < 9.0e18))
        return 0;
    return static_cast<uint32_t> (static_cast<int64_t> (rounded));
}
} // namespace

void FMVoice::Shaped::prepare (double curvePower, double timeConstant) noexcept
{
    tau = timeConstant;
    power = curvePower;
    double c = 1.0;
    for (int k = 0; k < 6; ++k)
    {
        c *= (power - k) / (k + 1);
        binomial[k] = c;
    }
    x = u = 0.0;
    value = 1.0;
}

double FMVoice::Shaped::at (double seconds, bool walk) noexcept
{
    constexpr double kLargestStep = 1.0 / 1024.0;   // relative growth of x per sample for the series
    constexpr double kExpUnderflow = 746.0;         // exp(-u) is exactly 0 beyond this
    constexpr double kSmallExponent = 0.05;

    const double next = seconds / tau;
    const double y = (next - x) / x;
    x = next;
    if (! (walk && y > 0.0 && y <= kLargestStep))
    {
        u = std::pow (x, power);
        return value = std::exp (-u);
    }
    if (u > kExpUnderflow)
        return value = 0.0;

    const double y2 = y * y;
    const double growth = y * ((binomial[0] + binomial[1] * y) + y2 * (binomial[2] + binomial[3] * y) + y2 * y2 * (binomial[4] + binomial[5] * y));
    const double du = u * growth;
    u += du;
    if (! (du < kSmallExponent))
        return value *= std::exp (-du);

    const double d2 = du * du, d4 = d2 * d2;
    const double fall = ((1.0 - du) + d2 * (0.5 - du * (1.0 / 6.0))) + d4 * ((1.0 / 24.0 - du * (1.0 / 120.0)) + d2 * (1.0 / 720.0 - du * (1.0 / 5040.0)))
                        + d4 * d4 * (1.0 / 40320.0);
    return value *= fall;
}

void FMVoice::start (const FMPatch& p, double rate, double transpose, double attackSeconds, double decayScale,
                     double velocity, double brightness) noexcept
{
    patch = p;
    sampleRate = rate;
    semitones = transpose;
    time = 0.0;
    attack = std::max (0.0, attackSeconds);

    // Brightness bends the modulation depth from 1/8 to 8 times; velocity takes off up to a fifth.
    const double b = std::isfinite (brightness) ? std::clamp (brightness, -1.0, 1.0) : 0.0;
    const double v = velocity < 0.0 ? 0.8 : 0.8 + 0.2 * std::min (1.0, velocity);
    const double indexScale = v * std::exp2 (b * (2.0 * b * b + 1.0));
    for (int op = 1; op < 4; ++op)
        patch.opIndex[op] *= indexScale;

    if (decayScale < 1.0)
    {
        patch.decay *= decayScale;
        for (int op = 1; op < 4; ++op)
            patch.opDecay[op] *= decayScale;
    }

    const double secondCarrierDecay = (patch.algo == 1 && patch.c2Lvl > 0.0) ? patch.opDecay[2] : 0.0;
    length = attack + std::min (kLongestRing, std::max (patch.decay, secondCarrierDecay) * kRingOverDecay + kReleaseTail);

    stereo = patch.coreWidth > 0.0;

    const double highest = kNyquistShare * rate;
    double antiAliasHz = kAntiAliasShare * rate;
    if (antiAliasHz < kLowestFilterHz)
        antiAliasHz = kLowestFilterHz;
    antiAliasHz = std::min (antiAliasHz, kNyquistShare * kOversampling * rate);
    const double clickHz = std::clamp (patch.clickHz, kLowestFilterHz, std::max (kLowestFilterHz, highest));
    double toneHz = std::min ({ patch.lp, kToneCeilingHz, highest });
    if (toneHz < kLowestFilterHz)
        toneHz = kLowestFilterHz;
    const double dcHz = std::min (kDcBlockHz, highest);

    for (int core = 0; core < 2; ++core)
    {
        for (auto& stage : antiAlias[core])
        {
            stage = {};
            designBiquad (stage, BiquadShape::lowPass, antiAliasHz, kButterworth, kOversampling * rate);
        }
        clickBand[core] = {};
        designBiquad (clickBand[core], BiquadShape::bandPass, clickHz, kClickBandDivisor, rate);
        for (auto& stage : tone[core])
        {
            stage = {};
            designBiquad (stage, BiquadShape::lowPass, toneHz, kButterworth, rate);
        }
        dcBlock[core][0] = {};
        dcBlock[core][1] = {};
        designBiquad (dcBlock[core][0], BiquadShape::highPass, dcHz, kDcStage1Divisor, rate);
        designBiquad (dcBlock[core][1], BiquadShape::highPass, dcHz, kDcStage2Divisor, rate);
    }

    const auto lanesOf = [] (const Biquad& left, const Biquad& right) {
        return FilterLanes { { left.b0, right.b0 }, { left.b1, right.b1 }, { left.b2, right.b2 }, { left.a1, right.a1 }, { left.a2, right.a2 } };
    };
    for (int stage = 0; stage < 4; ++stage)
        antiAliasLanes[stage] = lanesOf (antiAlias[0][stage], antiAlias[1][stage]);
    outputLanes[0] = lanesOf (clickBand[0], clickBand[1]);
    for (int stage = 0; stage < 2; ++stage)
    {
        outputLanes[1 + stage] = lanesOf (tone[0][stage], tone[1][stage]);
        outputLanes[3 + stage] = lanesOf (dcBlock[0][stage], dcBlock[1][stage]);
    }

    const uint32_t s = roundedSeed (patch.seed);
    if (s == 0)
    {
        noiseState[0] = noiseState[1] = kUnseededNoise;
    }
    else
    {
        const uint32_t h = (s * kGoldenRatioMultiplier) & ~1u;
        noiseState[0] = h ^ kLeftNoiseMix;
        noiseState[1] = h ^ kRightNoiseMix;
    }

    driveGain = 4.0 * patch.drive + 1.0;
    driveNorm = 1.0 / std::tanh (driveGain);
    noiseMix = 1.0 - patch.coreWidth;
    noiseSide = std::sqrt (std::max (0.0, 1.0 - noiseMix * noiseMix));

    const double w = patch.coreWidth;
    const double r = patch.algo == 1 ? 1.0 : 0.0;
    carrierGain[0] = 1.0 + 0.25 * w * r;
    carrierGain[1] = 1.0 - 0.25 * w * r;
    carrier2Gain[0] = r * patch.c2Lvl * (1.0 - 0.5 * w);
    carrier2Gain[1] = r * patch.c2Lvl * (1.0 + 0.5 * w);

    for (int op = 0; op < 4; ++op)
    {
        phase[0][op] = 0.0;
        phase[1][op] = kRightPhaseTurns[op] * w * kTwoPi;
    }
    fb1[0] = fb1[1] = fb2[0] = fb2[1] = 0.0;

    // The envelope's curve: p from 0.6 to 2.5, and the divisor that makes every curve reach -60 dB at
    // the decay time.
    envPower = 0.6 * std::pow (4.166666666666667, patch.shape);
    envDivisor = std::pow (kSixtyDbInNepers, 1.0 / envPower);

    ticks = 0;
    tick = 1.0 / rate;
    lastSinceAttack = 0.0;
    const auto prepareFall = [this] (Fall& fall, double tau) {
        fall.tau = tau;
        fall.factor = std::exp (-tick / tau);
        fall.value = 1.0;
    };
    for (int op = 1; op < 4; ++op)
        prepareFall (indexFall[op], std::max (kShortestTime, patch.opDecay[op]));
    prepareFall (sweepFall, std::max (kShortestTime, patch.sweep));
    prepareFall (clickFall, std::max (kShortestTime, patch.clickDecay));
    envShape.prepare (envPower, std::max (kShortestTime, patch.decay / envDivisor));
    env2Shape.prepare (envPower, std::max (kShortestTime, std::max (0.001, patch.opDecay[2]) / envDivisor));
    pitchOffsetSeen = std::numeric_limits<double>::quiet_NaN();
    carrierSeen = modulatorSeen = std::numeric_limits<double>::quiet_NaN();
    incrementsTame = false;
    wideOperators = wideOperatorsSupported();
}

void FMVoice::next (double& left, double& right, double pitchOffset) noexcept
{
    const SineSteps* steps = &fmdetail::sineSteps();
    const double t = time;

    // The exponential decays are taken exactly on every 32nd sample and carried over by their
    // per-sample factor in between; those measured from the attack's end also exactly until it is over.
    const bool walk = (ticks & kAnchorMask) != 0;
    const double levelAttack = attackCurve (t, attack);
    const double indexAttack = attackCurve (t, kIndexAttackStretch * attack);
    const double sinceAttack = std::max (0.0, t - attack);
    const bool walkAfterAttack = walk && lastSinceAttack > 0.0;
    lastSinceAttack = sinceAttack;

    double index[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int op = 1; op < 4; ++op)
        index[op] = (indexFall[op].at (sinceAttack, walkAfterAttack) * (1.0 - patch.indexSus) + patch.indexSus)
                    * patch.opIndex[op] * indexAttack;

    const double sweep = sweepFall.at (t, walk);
    if (! (pitchOffset == pitchOffsetSeen))
    {
        pitchOffsetSeen = pitchOffset;
        rootHz = patch.pitch * std::exp2 ((pitchOffset + semitones) / 12.0);
    }
    const double f0 = rootHz;
    const double carrierBend = patch.drop * sweep;
    const double modulatorBend = patch.drop * patch.modDrop * sweep;
    const double carrierScale = octaves (carrierBend);
    const double modulatorScale = modulatorBend == carrierBend ? carrierScale : octaves (modulatorBend);
    const double carrierHz = f0 * carrierScale;
    const double modulatorHz = f0 * modulatorScale;

    const double env = envShape.at (sinceAttack, walk);
    const double env2 = patch.algo == 1 ? env2Shape.at (sinceAttack, walk) : 0.0;

    if (! (carrierHz == carrierSeen && modulatorHz == modulatorSeen))
    {
        carrierSeen = carrierHz;
        modulatorSeen = modulatorHz;
        const double subRate = kOversampling * sampleRate;
        const double highest = kNyquistShare * subRate;
        const int cores = stereo ? 2 : 1;
        for (int core = 0; core < cores; ++core)
        {
            const double width = core == 0 ? 0.0 : patch.coreWidth;
            for (int op = 0; op < 4; ++op)
            {
                const double detune = core == 0 ? 1.0 : 1.0 + kRightDetune[op] * width;
                double hz = op == 0 ? carrierHz * detune : patch.opRatio[op] * modulatorHz * detune;
                if (! (hz <= highest))   // also catches a not-a-number pitch
                    hz = highest;
                increment[core][op] = hz * kTwoPi / subRate;
            }
        }
        incrementsTame = true;
        for (int core = 0; core < cores; ++core)
            for (const double step : increment[core])
                incrementsTame = incrementsTame && step >= 0.0 && step <= kTwoPi * 0.5;
    }

    double out[2] = { 0.0, 0.0 };
    const OperatorInputs in { steps, index, env, env2, patch.feedback * 0.5 };
    switch (patch.algo)
    {
        case 0: runOperators<0> (*this, in, increment, out); break;
        case 1: runOperators<1> (*this, in, increment, out); break;
        case 3: runOperators<3> (*this, in, increment, out); break;
        default: runOperators<2> (*this, in, increment, out); break;
    }

    const double gain = std::min (1.0, t / kOutputRamp) * levelAttack;
    const double noiseLeft = nextNoise (noiseState[0]);
    const double click = clickFall.at (t, walk) * 2.0 * patch.click * levelAttack;

    if (! stereo)
    {
        double y = math::tanh ((click * clickBand[0].process (noiseLeft) + out[0] * gain) * driveGain) * driveNorm;
        y = tone[0][0].process (y);
        y = tone[0][1].process (y);
        y = dcBlock[0][0].process (y);
        left = right = dcBlock[0][1].process (y);
    }
    else
    {
        // Both channels through their click band, drive, tone and DC block side by side, each lane
        // with the arithmetic of the mono chain.
        const double noiseRight = nextNoise (noiseState[1]);
        const Pair noise = pairOf (noiseLeft, noiseLeft * noiseMix + noiseRight * noiseSide);
        const auto stepBoth = [] (Biquad (&filters)[2][2], const FilterLanes& lanes, int stage, Pair x) {
            const PairFilter f (lanes);
            Pair z1 = pairOf (filters[0][stage].z1, filters[1][stage].z1), z2 = pairOf (filters[0][stage].z2, filters[1][stage].z2);
            const Pair y = f.step (z1, z2, x);
            filters[0][stage].z1 = z1[0];
            filters[0][stage].z2 = z2[0];
            filters[1][stage].z1 = z1[1];
            filters[1][stage].z2 = z2[1];
            return y;
        };
        const PairFilter band (outputLanes[0]);
        Pair bz1 = pairOf (clickBand[0].z1, clickBand[1].z1), bz2 = pairOf (clickBand[0].z2, clickBand[1].z2);
        const Pair clicked = band.step (bz1, bz2, noise);
        for (int ch = 0; ch < 2; ++ch)
        {
            clickBand[ch].z1 = bz1[ch];
            clickBand[ch].z2 = bz2[ch];
        }
        const Pair x = (click * clicked + pairOf (out[0], out[1]) * gain) * driveGain;
        Pair y = pairOf (math::tanh (x[0]), math::tanh (x[1])) * driveNorm;
        y = stepBoth (tone, outputLanes[1], 0, y);
        y = stepBoth (tone, outputLanes[2], 1, y);
        y = stepBoth (dcBlock, outputLanes[3], 0, y);
        y = stepBoth (dcBlock, outputLanes[4], 1, y);
        left = y[0];
        right = y[1];
    }

    time += tick;
    ++ticks;
}

void renderFMRaw (const Sound& sound, double, std::vector<double>& L, std::vector<double>& R)
{
    constexpr double kRenderRate = 48000.0;

    FMVoice voice;
    voice.start (fmPatch (sound), kRenderRate, 0.0, 0.0, 1.0, 1.0, 0.0);

    const double seconds = voice.length > 0.0 ? voice.length : 0.0;
    const auto n = static_cast<size_t> (seconds * kRenderRate);
    // Each sample is written once as it is made, without filling the channels with zeros first: a
    // render of fresh channels otherwise pays for touching every page twice.
    L.clear();
    R.clear();
    L.reserve (n);
    if (voice.stereo)
        R.reserve (n);

    for (size_t i = 0; i < n; ++i)
    {
        double l = 0.0, r = 0.0;
        voice.next (l, r, 0.0);
        L.push_back (l);
        if (voice.stereo)
            R.push_back (r);
    }
}
} // namespace drum
