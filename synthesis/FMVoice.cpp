#include "synthesis/FMVoice.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace fmdetail
{
namespace
{
constexpr int kTableSize = 4096;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTableStepsPerRadian = 651.8986469044033;   // 4096 / 2 pi

inline double interpolate (const float* table, double k, int64_t whole) noexcept
{
    const auto j = static_cast<size_t> (whole & (kTableSize - 1));
    const double a = table[j];
    return a + (static_cast<double> (table[j + 1]) - a) * (k - static_cast<double> (whole));
}

// The table sine. floor(k) comes from truncation, stepped down for negative angles.
inline double tableSin (const float* table, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    auto whole = static_cast<int64_t> (k);
    if (static_cast<double> (whole) > k)
        --whole;
    return interpolate (table, k, whole);
}

// The same value for angles whose sign flips too often for a branch prediction to hold (modulated
// carriers): the step down is computed instead of branched on.
inline double tableSinAnySign (const float* table, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    auto whole = static_cast<int64_t> (k);
    whole -= static_cast<int64_t> (static_cast<double> (whole) > k);
    return interpolate (table, k, whole);
}

const float* sinData() noexcept
{
    static const float* const data = sinTable().data();
    return data;
}

// Builds the table while the program starts, before any audio thread runs.
[[maybe_unused]] const bool s_tableBuilt = sinData() != nullptr;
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

double fastSin (double x) noexcept { return tableSin (sinData(), x); }
} // namespace fmdetail

namespace
{
using fmdetail::kTwoPi;
using fmdetail::tableSin;
using fmdetail::tableSinAnySign;
using fmdetail::kTableSize;
using fmdetail::kTableStepsPerRadian;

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

// Noise seeds: the recipe seed scrambled by the golden-ratio multiplier, its lowest bit cleared so that
// the mix constants (both odd) never give the shift register the stuck state 0.
constexpr uint32_t kGoldenRatioMultiplier = 0x9E3779B1u;
constexpr uint32_t kLeftNoiseMix = 0x0C6ED673u;
constexpr uint32_t kRightNoiseMix = 0x0C6F74A9u;
constexpr uint32_t kUnseededNoise = 5151u;

// Phase offsets of the right core's operators, in turns at full width, and its detuning per operator.
constexpr double kRightPhaseTurns[4] = { 0.0, 0.3, 0.55, 0.8 };
constexpr double kRightDetune[4] = { 0.0025, -0.006, 0.008, -0.01 };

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
    const float* table;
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

// The four sub-steps of a mono voice's one core at the oversampled rate: operators by routing, phase
// advance and the anti-alias stages, with the state in locals for the whole output sample.
template <int routing>
double runCore (FMVoice& v, const OperatorInputs& in, const double* increment) noexcept
{
    const float* table = in.table;
    const double i2 = in.index[1], i3 = in.index[2], i4 = in.index[3];
    double ph[4] = { v.phase[0][0], v.phase[0][1], v.phase[0][2], v.phase[0][3] };
    double fb1 = v.fb1[0], fb2 = v.fb2[0];
    const Biquad* stages = v.antiAlias[0];
    double z[4][2] = { { stages[0].z1, stages[0].z2 }, { stages[1].z1, stages[1].z2 },
                       { stages[2].z1, stages[2].z2 }, { stages[3].z1, stages[3].z2 } };

    double c = 0.0;
    for (int sub = 0; sub < 4; ++sub)
    {
        const double y4 = tableSinAnySign (table, ph[3] + (fb1 + fb2) * in.feedback);
        fb2 = fb1;
        fb1 = y4;

        if constexpr (routing == 0)   // chain 4 > 3 > 2 > 1
            c = tableSinAnySign (table, ph[0] + i2 * tableSinAnySign (table, ph[1] + i3 * tableSinAnySign (table, ph[2] + i4 * y4))) * in.env;
        else if constexpr (routing == 1)   // stacks 2 > 1 and 4 > 3, two carriers
            c = tableSinAnySign (table, ph[0] + i2 * tableSin (table, ph[1])) * in.env * v.carrierGain[0]
                + tableSinAnySign (table, ph[2] + i4 * y4) * in.env2 * v.carrier2Gain[0];
        else if constexpr (routing == 3)   // 2 and the stack 4 > 3 into 1
            c = tableSinAnySign (table, ph[0] + i2 * tableSin (table, ph[1]) + i3 * tableSinAnySign (table, ph[2] + i4 * y4)) * in.env;
        else   // 2, 3 and 4 side by side into 1
            c = tableSinAnySign (table, ph[0] + i2 * tableSin (table, ph[1]) + i3 * tableSin (table, ph[2]) + i4 * y4) * in.env;

        for (int op = 0; op < 4; ++op)
            advance (ph[op], increment[op]);
        for (int s = 0; s < 4; ++s)
            c = filterStep (stages[s], z[s][0], z[s][1], c);
    }

    for (int op = 0; op < 4; ++op)
        v.phase[0][op] = ph[op];
    v.fb1[0] = fb1;
    v.fb2[0] = fb2;
    for (int s = 0; s < 4; ++s)
    {
        v.antiAlias[0][s].z1 = z[s][0];
        v.antiAlias[0][s].z2 = z[s][1];
    }
    return c;
}

// A stereo voice's two cores do the same arithmetic on different state, so they run side by side in
// the two lanes of a vector: lane 0 is core 0 (left), lane 1 core 1 (right). Every lane operation is
// the one of the mono path, in the same order, so both paths give the same numbers.
using Pair = double __attribute__ ((vector_size (16)));

inline Pair pairOf (double left, double right) noexcept { return Pair { left, right }; }

// The table sine of both lanes, with floor(k) computed (anySign) or branched on as in the mono path.
template <bool anySign>
inline Pair pairSin (const float* table, Pair x) noexcept
{
    const Pair k = x * kTableStepsPerRadian;
    int64_t whole[2];
    for (int lane = 0; lane < 2; ++lane)
    {
        whole[lane] = static_cast<int64_t> (k[lane]);
        if constexpr (anySign)
            whole[lane] -= static_cast<int64_t> (static_cast<double> (whole[lane]) > k[lane]);
        else if (static_cast<double> (whole[lane]) > k[lane])
            --whole[lane];
    }
    const auto j0 = static_cast<size_t> (whole[0] & (kTableSize - 1));
    const auto j1 = static_cast<size_t> (whole[1] & (kTableSize - 1));
    const Pair a = pairOf (table[j0], table[j1]);
    const Pair b = pairOf (table[j0 + 1], table[j1 + 1]);
    const Pair floorK = pairOf (static_cast<double> (whole[0]), static_cast<double> (whole[1]));
    return a + (b - a) * (k - floorK);
}

inline void advancePair (Pair& phase, Pair increment) noexcept
{
    phase += increment;
    if (! (phase[0] > kTwoPi || phase[1] > kTwoPi))
        return;
    double lanes[2] = { phase[0], phase[1] };
    advance (lanes[0], 0.0);
    advance (lanes[1], 0.0);
    phase = pairOf (lanes[0], lanes[1]);
}

struct PairFilter
{
    Pair b0, b1, b2, a1, a2;

    PairFilter (const Biquad& left, const Biquad& right) noexcept
        : b0 (pairOf (left.b0, right.b0)), b1 (pairOf (left.b1, right.b1)), b2 (pairOf (left.b2, right.b2)),
          a1 (pairOf (left.a1, right.a1)), a2 (pairOf (left.a2, right.a2))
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

template <int routing>
void runCorePair (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    const float* table = in.table;
    const double i2 = in.index[1], i3 = in.index[2], i4 = in.index[3];

    Pair ph[4], step[4];
    for (int op = 0; op < 4; ++op)
    {
        ph[op] = pairOf (v.phase[0][op], v.phase[1][op]);
        step[op] = pairOf (increment[0][op], increment[1][op]);
    }
    Pair fb1 = pairOf (v.fb1[0], v.fb1[1]);
    Pair fb2 = pairOf (v.fb2[0], v.fb2[1]);

    const PairFilter filters[4] = { { v.antiAlias[0][0], v.antiAlias[1][0] }, { v.antiAlias[0][1], v.antiAlias[1][1] },
                                    { v.antiAlias[0][2], v.antiAlias[1][2] }, { v.antiAlias[0][3], v.antiAlias[1][3] } };
    Pair z[4][2];
    for (int s = 0; s < 4; ++s)
    {
        z[s][0] = pairOf (v.antiAlias[0][s].z1, v.antiAlias[1][s].z1);
        z[s][1] = pairOf (v.antiAlias[0][s].z2, v.antiAlias[1][s].z2);
    }
    const Pair carrier1Gain = pairOf (v.carrierGain[0], v.carrierGain[1]);
    const Pair carrier2Gain = pairOf (v.carrier2Gain[0], v.carrier2Gain[1]);

    Pair c {};
    for (int sub = 0; sub < 4; ++sub)
    {
        const Pair y4 = pairSin<true> (table, ph[3] + (fb1 + fb2) * in.feedback);
        fb2 = fb1;
        fb1 = y4;

        if constexpr (routing == 0)
            c = pairSin<true> (table, ph[0] + i2 * pairSin<true> (table, ph[1] + i3 * pairSin<true> (table, ph[2] + i4 * y4))) * in.env;
        else if constexpr (routing == 1)
            c = pairSin<true> (table, ph[0] + i2 * pairSin<false> (table, ph[1])) * in.env * carrier1Gain
                + pairSin<true> (table, ph[2] + i4 * y4) * in.env2 * carrier2Gain;
        else if constexpr (routing == 3)
            c = pairSin<true> (table, ph[0] + i2 * pairSin<false> (table, ph[1]) + i3 * pairSin<true> (table, ph[2] + i4 * y4)) * in.env;
        else
            c = pairSin<true> (table, ph[0] + i2 * pairSin<false> (table, ph[1]) + i3 * pairSin<false> (table, ph[2]) + i4 * y4) * in.env;

        for (int op = 0; op < 4; ++op)
            advancePair (ph[op], step[op]);
        for (int s = 0; s < 4; ++s)
            c = filters[s].step (z[s][0], z[s][1], c);
    }

    for (int core = 0; core < 2; ++core)
    {
        for (int op = 0; op < 4; ++op)
            v.phase[core][op] = ph[op][core];
        v.fb1[core] = fb1[core];
        v.fb2[core] = fb2[core];
        for (int s = 0; s < 4; ++s)
        {
            v.antiAlias[core][s].z1 = z[s][0][core];
            v.antiAlias[core][s].z2 = z[s][1][core];
        }
        out[core] = c[core];
    }
}

template <int routing>
void runOperators (FMVoice& v, const OperatorInputs& in, const double (*increment)[4], double* out) noexcept
{
    if (v.stereo)
        runCorePair<routing> (v, in, increment, out);
    else
        out[0] = runCore<routing> (v, in, increment[0]);
}

uint32_t roundedSeed (float seed) noexcept
{
    const double rounded = std::round (static_cast<double> (seed));
    if (! (std::abs (rounded) < 9.0e18))
        return 0;
    return static_cast<uint32_t> (static_cast<int64_t> (rounded));
}
} // namespace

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
}

void FMVoice::next (double& left, double& right, double pitchOffset) noexcept
{
    const float* table = fmdetail::sinData();
    const double t = time;

    const double levelAttack = attackCurve (t, attack);
    const double indexAttack = attackCurve (t, kIndexAttackStretch * attack);
    const double sinceAttack = std::max (0.0, t - attack);

    double index[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int op = 1; op < 4; ++op)
        index[op] = (std::exp (-sinceAttack / std::max (kShortestTime, patch.opDecay[op])) * (1.0 - patch.indexSus)
                     + patch.indexSus)
                    * patch.opIndex[op] * indexAttack;

    const double sweep = std::exp (-t / std::max (kShortestTime, patch.sweep));
    const double f0 = patch.pitch * std::exp2 ((pitchOffset + semitones) / 12.0);
    const double carrierHz = f0 * std::exp2 (patch.drop * sweep);
    const double modulatorHz = f0 * std::exp2 (patch.drop * patch.modDrop * sweep);

    const double env = std::exp (-std::pow (sinceAttack / std::max (kShortestTime, patch.decay / envDivisor), envPower));
    const double env2 = patch.algo == 1
                            ? std::exp (-std::pow (sinceAttack / std::max (kShortestTime, std::max (0.001, patch.opDecay[2]) / envDivisor), envPower))
                            : 0.0;

    const double subRate = kOversampling * sampleRate;
    const double highest = kNyquistShare * subRate;
    const int cores = stereo ? 2 : 1;

    double increment[2][4];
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

    double out[2] = { 0.0, 0.0 };
    const OperatorInputs in { table, index, env, env2, patch.feedback * 0.5 };
    switch (patch.algo)
    {
        case 0: runOperators<0> (*this, in, increment, out); break;
        case 1: runOperators<1> (*this, in, increment, out); break;
        case 3: runOperators<3> (*this, in, increment, out); break;
        default: runOperators<2> (*this, in, increment, out); break;
    }

    const double gain = std::min (1.0, t / kOutputRamp) * levelAttack;
    const double noiseLeft = nextNoise (noiseState[0]);
    const double click = std::exp (-t / std::max (kShortestTime, patch.clickDecay)) * 2.0 * patch.click * levelAttack;

    const auto finishChannel = [this] (int ch, double x) {
        double y = std::tanh (x * driveGain) * driveNorm;
        y = tone[ch][0].process (y);
        y = tone[ch][1].process (y);
        y = dcBlock[ch][0].process (y);
        return dcBlock[ch][1].process (y);
    };

    left = finishChannel (0, click * clickBand[0].process (noiseLeft) + out[0] * gain);

    if (stereo)
    {
        const double noiseRight = nextNoise (noiseState[1]);
        const double noise = noiseLeft * noiseMix + noiseRight * noiseSide;
        right = finishChannel (1, click * clickBand[1].process (noise) + out[1] * gain);
    }
    else
    {
        right = left;
    }

    time += 1.0 / sampleRate;
}

void renderFMRaw (const Sound& sound, double, std::vector<double>& L, std::vector<double>& R)
{
    constexpr double kRenderRate = 48000.0;

    FMVoice voice;
    voice.start (fmPatch (sound), kRenderRate, 0.0, 0.0, 1.0, 1.0, 0.0);

    const double seconds = voice.length > 0.0 ? voice.length : 0.0;
    const auto n = static_cast<size_t> (seconds * kRenderRate);
    L.assign (n, 0.0);
    if (voice.stereo)
        R.assign (n, 0.0);
    else
        R.clear();

    for (size_t i = 0; i < n; ++i)
    {
        double l = 0.0, r = 0.0;
        voice.next (l, r, 0.0);
        L[i] = l;
        if (voice.stereo)
            R[i] = r;
    }
}
} // namespace drum
