#include "synthesis/FMVoice.h"

#include "synthesis/DrumMath.h"
#include "synthesis/FMOperators.h"
#include "synthesis/FMVoiceBlock.h"
#include "platform/simd/InstructionSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace drum
{
namespace
{
using fmdetail::kTwoPi;
using fmdetail::SampleInputs;
using fmdetail::Double2;

constexpr double kOversampling = 4.0;
constexpr double kNyquistShare = 0.45;  // highest frequency any filter or operator may reach, of a rate
constexpr double kAntiAliasShare = 0.4; // anti-alias cut-off, of the output rate
constexpr double kLowestFilterHz = 10.0;
constexpr double kToneCeilingHz = 18000.0;
constexpr double kDcBlockHz = 20.0;
constexpr double kClickBandDivisor = 1.8;   // Q 0.9
constexpr double kDcStage1Divisor = 1.0824; // the two stages of a fourth-order Butterworth high-pass
constexpr double kDcStage2Divisor = 2.6132;
constexpr double kLongestRing = 2.5; // seconds after the attack
constexpr double kReleaseTail = 0.05;
constexpr double kRingOverDecay = 1.2;
constexpr double kShortestTime = 1e-5;
constexpr double kOutputRamp = 0.0003;      // fade-in of the carrier, against a click at the start
constexpr double kIndexAttackStretch = 1.6; // the modulation indices rise slower than the level
constexpr double kEToTheThreeMinusOne = 19.085536923187668;
constexpr double kSixtyDbInNepers = 6.91;
constexpr double kNoiseScale = 1.0 / 2147483648.0; // 2^-31
constexpr size_t kAnchorMask = 31;                 // decays are taken exactly every 32nd sample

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
    constexpr double kNegligible = 5.551115123125783e-17; // 2^-54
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

__attribute__ ((always_inline)) inline double FMVoice::Shaped::at (double seconds, bool walk) noexcept
{
    constexpr double kLargestStep = 1.0 / 1024.0; // relative growth of x per sample for the series
    constexpr double kExpUnderflow = 746.0;       // exp(-u) is exactly 0 beyond this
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
    const double growth = y * ((binomial[0] + binomial[1] * y) + y2 * (binomial[2] + binomial[3] * y) +
                               y2 * y2 * (binomial[4] + binomial[5] * y));
    const double du = u * growth;
    u += du;
    if (! (du < kSmallExponent))
        return value *= std::exp (-du);

    const double d2 = du * du, d4 = d2 * d2;
    const double fall = ((1.0 - du) + d2 * (0.5 - du * (1.0 / 6.0))) +
                        d4 * ((1.0 / 24.0 - du * (1.0 / 120.0)) + d2 * (1.0 / 720.0 - du * (1.0 / 5040.0))) +
                        d4 * d4 * (1.0 / 40320.0);
    return value *= fall;
}

void FMVoice::start (const FMPatch& p, double rate, double transpose, double attackSeconds, double decayScale,
                     double velocity, double brightness, simd::InstructionSet instructionSet) noexcept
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
    length = attack +
             std::min (kLongestRing, std::max (patch.decay, secondCarrierDecay) * kRingOverDecay + kReleaseTail);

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

    // Both cores run the same filters; only their states differ. The four anti-alias stages are alike.
    const auto design = [] (FilterLanes& lanes, BiquadShape shape, double hz, double divisor, double designRate)
    {
        Biquad f;
        designBiquad (f, shape, hz, divisor, designRate);
        lanes = FilterLanes { { f.b0, f.b0 }, { f.b1, f.b1 }, { f.b2, f.b2 }, { f.a1, f.a1 }, { f.a2, f.a2 } };
    };
    design (antiAliasLanes, BiquadShape::lowPass, antiAliasHz, kButterworthDivisor, kOversampling * rate);
    design (outputLanes[0], BiquadShape::bandPass, clickHz, kClickBandDivisor, rate);
    for (int stage = 1; stage < 3; ++stage)
        design (outputLanes[stage], BiquadShape::lowPass, toneHz, kButterworthDivisor, rate);
    design (outputLanes[3], BiquadShape::highPass, dcHz, kDcStage1Divisor, rate);
    design (outputLanes[4], BiquadShape::highPass, dcHz, kDcStage2Divisor, rate);
    for (auto& state : antiAliasState)
        state = FilterState {};
    for (auto& state : outputState)
        state = FilterState {};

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
        rightDetune[op] = 1.0 + kRightDetune[op] * w;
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
    const auto prepareFall = [this] (Fall& fall, double tau)
    {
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
    wideOperators = KELVO_FM_WIDE_OPERATORS && simd::runsWide (instructionSet);
}

__attribute__ ((always_inline)) inline void FMVoice::prepareSample (double pitchOffset, SampleInputs& in) noexcept
{
    const double t = time;

    // The exponential decays are taken exactly on every 32nd sample and carried over by their
    // per-sample factor in between; those measured from the attack's end also exactly until it is over.
    const bool walk = (ticks & kAnchorMask) != 0;
    const double levelAttack = attackCurve (t, attack);
    const double indexAttack = attackCurve (t, kIndexAttackStretch * attack);
    const double sinceAttack = std::max (0.0, t - attack);
    const bool walkAfterAttack = walk && lastSinceAttack > 0.0;
    lastSinceAttack = sinceAttack;

    in.index[0] = 0.0;
    for (int op = 1; op < 4; ++op)
        in.index[op] = (indexFall[op].at (sinceAttack, walkAfterAttack) * (1.0 - patch.indexSus) + patch.indexSus) *
                       patch.opIndex[op] * indexAttack;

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

    in.env = envShape.at (sinceAttack, walk);
    in.env2 = patch.algo == 1 ? env2Shape.at (sinceAttack, walk) : 0.0;

    if (! (carrierHz == carrierSeen && modulatorHz == modulatorSeen))
    {
        carrierSeen = carrierHz;
        modulatorSeen = modulatorHz;
        const double subRate = kOversampling * sampleRate;
        const double highest = kNyquistShare * subRate;
        const int cores = stereo ? 2 : 1;
        // Operators 1 and 2, then 3 and 4, side by side, each lane with the steps of one operator:
        // carrier or ratio times modulator, the right core's detuning, the limit, the phase step.
        const Double2 limit { highest, highest };
        const Double2 base[2] = { { carrierHz, patch.opRatio[1] * modulatorHz },
                                  { patch.opRatio[2] * modulatorHz, patch.opRatio[3] * modulatorHz } };
        // Every running increment in 0 to pi, judged two at a time as they are made; not a number
        // fails both comparisons.
        fmdetail::MaskOf<Double2> tame = Double2 {} == Double2 {};
        for (int core = 0; core < cores; ++core)
            for (int half = 0; half < 2; ++half)
            {
                Double2 hz = base[half];
                if (core == 1)
                    hz *= Double2 { rightDetune[2 * half], rightDetune[2 * half + 1] };
                hz = hz <= limit ? hz : limit; // also the limit for a not-a-number pitch
                const Double2 step = hz * kTwoPi / subRate;
                increment[core][2 * half] = step[0];
                increment[core][2 * half + 1] = step[1];
                tame &= (step >= 0.0) & (step <= kTwoPi * 0.5);
            }
        incrementsTame = (tame[0] & tame[1]) != 0;
    }

    std::memcpy (in.increment, increment, sizeof (increment));
    in.incrementsTame = incrementsTame;

    in.gain = std::min (1.0, t / kOutputRamp) * levelAttack;
    const double noiseLeft = nextNoise (noiseState[0]);
    in.click = clickFall.at (t, walk) * 2.0 * patch.click * levelAttack;
    in.noise = Double2 { noiseLeft, noiseLeft };
    if (stereo)
        in.noise[1] = noiseLeft * noiseMix + nextNoise (noiseState[1]) * noiseSide;

    time += tick;
    ++ticks;
}

void FMVoice::prepareChunk (const double* pitchOffsets, SampleInputs* __restrict inputs, int count) noexcept
{
    // One loop over the chunk with the front end inlined: the patch and the voice's carried values
    // stay at hand from sample to sample instead of being fetched anew by each call.
    if (pitchOffsets == nullptr)
        for (int i = 0; i < count; ++i)
            prepareSample (0.0, inputs[i]);
    else
        for (int i = 0; i < count; ++i)
            prepareSample (pitchOffsets[i], inputs[i]);
}

void FMVoice::next (double& left, double& right, double pitchOffset) noexcept
{
    // A block of one: the same numbers, by the same operators, as any longer block.
    render (&left, &right, &pitchOffset, 1);
}

void renderFMRaw (const Sound& sound, double, std::vector<double>& L, std::vector<double>& R)
{
    constexpr double kRenderRate = 48000.0;

    FMVoice voice;
    voice.start (fmPatch (sound), kRenderRate, 0.0, 0.0, 1.0, 1.0, 0.0, simd::activeInstructionSet());

    const double seconds = voice.length > 0.0 ? voice.length : 0.0;
    const auto n = static_cast<size_t> (seconds * kRenderRate);
    // Each sample is written once as it is made, without filling the channels with zeros first: a
    // render of fresh channels otherwise pays for touching every page twice.
    L.clear();
    R.clear();
    L.reserve (n);
    if (voice.stereo)
        R.reserve (n);

    constexpr size_t kBlock = 256;
    double l[kBlock], r[kBlock];
    for (size_t done = 0; done < n;)
    {
        const size_t count = std::min (kBlock, n - done);
        voice.render (l, r, nullptr, static_cast<int> (count));
        L.insert (L.end(), l, l + count);
        if (voice.stereo)
            R.insert (R.end(), r, r + count);
        done += count;
    }
}
} // namespace drum
