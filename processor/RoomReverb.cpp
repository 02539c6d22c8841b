/*
 * Turns a block of sound in place into its room echo: the input runs through a gliding pre-delay,
 * a chain of diffusers per side, eight modulated delay lines and a band stage. prepare sizes all
 * of it for the sample rate and must come first. Each block then takes in the settings, checks
 * whether the room sleeps, refreshes the constants when size or spread has moved, and runs the
 * network in pieces of at most kRun samples. When the input has been silent for longer than the
 * tail, the state is cleared and further silent blocks pass untouched until sound returns.
 */
#include "processor/RoomReverb.h"
#include "processor/RoomReverbLines.h"
#include "processor/SilenceScan.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMaxPreDelayMs = 250.0;
constexpr int kPreDelayPadding = 4;
constexpr int kNetworkLinePadding = 4;
// Twice the deepest modulation, 0.35 + 0.25 = 0.6 ms, because the sweep depth * (1 + sine) reaches
// 2 * depth.
constexpr double kModulationHeadroomMs = 1.2; // room for the modulation above each line's length
constexpr double kSpreadRampSeconds = 0.4;
constexpr double kPreDelayRampSeconds = 0.2;
// The spread at size 0.58, the settings' default: 0.32 + 0.68 * 0.58 = 0.7144, so a room at that
// size has no glide to make after prepare.
constexpr float kPreparedSpread = 0.7144f;

// Line lengths at full spread, modulation rates and start phases of the eight network lines.
constexpr float kLineMs[RoomReverb::kNumLines] = { 43.1f, 49.7f, 56.3f, 62.9f, 71.3f, 79.1f, 87.7f, 97.3f };
// Rates 0.093 Hz apart and phases about an eighth of a turn apart keep the eight lines from
// sweeping together.
constexpr double kModulationHz[RoomReverb::kNumLines] = { 0.11, 0.203, 0.296, 0.389, 0.482, 0.575, 0.668, 0.761 };
constexpr double kStartPhase[RoomReverb::kNumLines] = { 0.0, 0.79, 1.58, 2.37, 3.16, 3.95, 4.74, 5.53 };

constexpr float kMinDecaySeconds = 0.1f, kDecaySpan = 70.0f; // 0.1 s at size 0, 7 s at size 1
constexpr float kMinSpread = 0.32f, kSpreadSpan = 0.68f;
constexpr float kTailMarginSeconds = 0.75f; // silence beyond the decay before sleeping
constexpr float kLargeRoomSize = 0.8f;      // above: brighter, deeper modulation
constexpr double kDampingHz = 7500.0, kDampingSpanHz = 6500.0, kMaxDampingFraction = 0.45;
constexpr float kDepthMs = 0.35f, kDepthSpanMs = 0.25f;
constexpr float kReverbDiffusion = 0.62f, kDiffusionDecay = 0.4f, kMinDiffusionShare = 0.25f;
constexpr float kOutputLevel = 1.40917313f;

float decayFor (float size) { return kMinDecaySeconds * std::pow (kDecaySpan, size); }
} // namespace

void RoomReverb::prepare (double sampleRate, simd::InstructionSet instructionSet)
{
    // Diffuser lengths in ms, in processing order, left then right.
    static const float kDiffMs[2][4] = { { 4.77f, 3.59f, 12.73f, 9.31f }, { 5.23f, 3.17f, 11.89f, 8.71f } };

    rate = sampleRate;
    const double m = sampleRate / 1000.0;
    // The pre-delay takes a whole run at a time, so its line holds at least one even at very low rates.
    const int preDelayLength = std::max ((int) std::ceil (kMaxPreDelayMs * m), kRun) + kPreDelayPadding;
    preDelay.prepare (preDelayLength, (int) std::floor (kPreDelayRampSeconds * sampleRate));

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            diffusers[c][k].resize ((int) std::lround (kDiffMs[c][k] * m));

    lineStride = 1;
    for (int i = 0; i < kNumLines; ++i)
    {
        baseLength[i] = (float) (kLineMs[i] * m);
        // At 48 kHz the first line is 2068.8 samples long; with 57.6 of headroom that rounds up to
        // 2127, and the padding makes 2131.
        lineSize[i] = (int) std::ceil (baseLength[i] + kModulationHeadroomMs * m) + kNetworkLinePadding;
        lineStride = std::max (lineStride, lineSize[i]);
        longestDelay[i] = (float) (lineSize[i] - 2);
        phaseIncrement[i] = (float) (juce::MathConstants<double>::twoPi * kModulationHz[i] / sampleRate);
        phase[i] = kStartPhase[i];
        // Taken from the rounded float increment, the same one that advances phase after a block,
        // so the rotation within a block and the stored phase turn by the same angle.
        rotationCos[i] = (float) std::cos ((double) phaseIncrement[i]);
        rotationSin[i] = (float) std::sin ((double) phaseIncrement[i]);
    }
    network.assign ((size_t) ((lineStride + 1) * kNumLines), 0.0f);

    spread.reset ((int) std::floor (kSpreadRampSeconds * sampleRate));
    spread.setCurrentAndTargetValue (kPreparedSpread);

    bandStage.order = 1;
    bandStage.prepare (sampleRate, 1.0f, instructionSet);
    // NaN differs from every number, so the first block after prepare computes its constants even
    // if size and spread are what they were at the old rate.
    constantsSize = constantsSpread = std::numeric_limits<float>::quiet_NaN();
    wideLines = simd::runsWide (instructionSet);
    reset();
}

// Empties the sound held in the room but keeps the spread, the pre-delay's glide and the
// modulation phases.
void RoomReverb::reset()
{
    preDelay.clear();
    for (auto& channel : diffusers)
        for (auto& diffuser : channel)
            diffuser.clear();
    std::fill (network.begin(), network.end(), 0.0f);
    damping = Lines {};
    lineWrite = 0;
    // Counts as already past the tail, so silence right after a reset is skipped instead of
    // running an empty room.
    silentCount = kAsleepCount;
    bandStage.reset();
}

RoomReverb::BlockConstants RoomReverb::blockConstants (float size, float decaySeconds) const
{
    BlockConstants k;
    const float p = spread.getCurrentValue();
    // The gain of one pass that brings a line down 60 dB in decaySeconds: the longest line at full
    // spread and 7 s gets 10^(-3 * 0.0973 / 7), about 0.908. Shorter lines go round more often and
    // so lose less per pass.
    for (int i = 0; i < kNumLines; ++i)
        k.lineGain[i] = std::pow (10.0f, -3.0f * baseLength[i] * p / (decaySeconds * (float) rate));

    const float t = juce::jlimit (0.0f, 1.0f, (size - kLargeRoomSize) / (1.0f - kLargeRoomSize));
    // Smoothstep, so brightness and depth leave their small-room values without a kink. At size
    // 0.9, t and h are both 0.5, giving 10750 Hz and 0.475 ms; the cap below keeps the frequency
    // under half the sample rate.
    const float h = t * t * (3.0f - 2.0f * t);
    const double dampingHz = std::min (kMaxDampingFraction * rate, kDampingHz + kDampingSpanHz * h);
    k.dampingFactor = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * dampingHz / rate));
    k.depth = (kDepthMs + kDepthSpanMs * h) * (float) rate / 1000.0f;
    // Short decays get less diffusion: 0.1 s gives a quarter of it, 0.4 s and longer the full
    // 0.62.
    k.diffusion = kReverbDiffusion * juce::jlimit (kMinDiffusionShare, 1.0f, decaySeconds / kDiffusionDecay);
    k.outputGain = kOutputLevel / std::sqrt (1.0f + decaySeconds);
    return k;
}

// decaySeconds is not compared because it follows from size alone. While the spread glides, the
// constants are recomputed once per block from its value at the block's start.
const RoomReverb::BlockConstants& RoomReverb::currentConstants (float size, float decaySeconds)
{
    const float p = spread.getCurrentValue();
    if (size != constantsSize || p != constantsSpread)
    {
        constants = blockConstants (size, decaySeconds);
        constantsSize = size;
        constantsSpread = p;
    }
    return constants;
}

bool RoomReverb::sleepsThrough (const float* left, const float* right, int numSamples, float decaySeconds)
{
    const bool silent = silence::allZero (left, numSamples) &&
                        (right == nullptr || silence::allZero (right, numSamples));

    if (! silent)
    {
        // Sound after sleep starts the room at its settings instead of sweeping from old ones.
        if (sleeping)
        {
            spread.setCurrentAndTargetValue (spread.getTargetValue());
            preDelay.jumpToTarget();
        }
        silentCount = 0;
        sleeping = false;
        return false;
    }

    // Checked before this block is counted, so the block that crosses the limit is still
    // processed. Past the limit the count stops growing, which also keeps it from overflowing
    // during long silence.
    if (silentCount > tailSamples (decaySeconds))
    {
        if (! sleeping)
        {
            reset();
            sleeping = true;
        }
        return true;
    }
    silentCount += numSamples;
    return false;
}

// At size 1 this is 7 + 0.75 s, or 372000 samples at 48 kHz. The margin outlasts the longest
// pre-delay, 0.25 s, during which sound has yet to reach the lines.
int RoomReverb::tailSamples (float decaySeconds) const { return (int) ((decaySeconds + kTailMarginSeconds) * rate); }

// Still passes the settings on, so the targets are current when sound wakes the room and the
// glides jump to them.
bool RoomReverb::restThrough (const ReverbFxSettings& settings)
{
    // Asleep, a silent block passes sleepsThrough without changing anything: silentCount stays
    // where reset left it, far beyond any tail.
    const float decaySeconds = decayFor (followSettings (settings));
    return sleeping && silentCount > tailSamples (decaySeconds);
}

float RoomReverb::followSettings (const ReverbFxSettings& settings)
{
    const float size = juce::jlimit (0.0f, 1.0f, settings.size.load (std::memory_order_relaxed));
    spread.setTargetValue (kMinSpread + kSpreadSpan * size);
    const float preDelayMs = juce::jlimit (0.0f, (float) kMaxPreDelayMs,
                                           settings.preDelayMs.load (std::memory_order_relaxed));
    preDelay.glideTo (preDelayMs * (float) rate / 1000.0f);
    syncBand (settings);
    return size;
}

void RoomReverb::syncBand (const ReverbFxSettings& settings)
{
    const float hp = settings.hp.load (std::memory_order_relaxed), lp = settings.lp.load (std::memory_order_relaxed);
    // The version rises only when an edge has changed, so steady settings leave it alone.
    if (hp != band.hp.load (std::memory_order_relaxed) || lp != band.lp.load (std::memory_order_relaxed))
    {
        band.hp.store (hp, std::memory_order_relaxed);
        band.lp.store (lp, std::memory_order_relaxed);
        band.version.fetch_add (1, std::memory_order_relaxed);
    }
}

// The order matters: waking jumps to the targets followSettings has just set, and the constants
// must be computed from the spread after that jump.
void RoomReverb::process (float* left, float* right, int numSamples, const ReverbFxSettings& settings)
{
    const float size = followSettings (settings);
    const float decaySeconds = decayFor (size);
    if (sleepsThrough (left, right, numSamples, decaySeconds))
        return;

    runNetwork (left, right, numSamples, currentConstants (size, decaySeconds));
    bandStage.process (left, right, numSamples, band, true);
}

void RoomReverb::runNetwork (float* left, float* right, int numSamples, const BlockConstants& k)
{
    // The modulation sines run as rotating phasors, exact at every block start.
    float cosines[kNumLines], sines[kNumLines];
    for (int l = 0; l < kNumLines; ++l)
    {
        cosines[l] = (float) std::cos (phase[l]);
        sines[l] = (float) std::sin (phase[l]);
    }
    // Set once per block and passed by reference, so the rotation carries on from one run to the
    // next.
    Lines modCos { simd::load (cosines), simd::load (cosines + 4) },
        modSin { simd::load (sines), simd::load (sines + 4) };

    for (int start = 0; start < numSamples; start += kRun)
    {
        const int count = std::min (kRun, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;

        float diffusedLeft[kRun], diffusedRight[kRun], spreads[kRun];
        if (spread.isSmoothing())
            for (int i = 0; i < count; ++i)
                spreads[i] = spread.getNextValue();
        else
            std::fill (spreads, spreads + count, spread.getTargetValue());
        // The run's input is copied out here before the lines write their output over the same
        // samples. Mono feeds both sides, which still differ after their own diffusers.
        preDelay.process (l, r != nullptr ? r : l, diffusedLeft, diffusedRight, count);

        // The diffusers follow one another without feedback between them: each runs over the run.
        for (auto& diffuser : diffusers[0])
            diffuser.process (diffusedLeft, count, k.diffusion);
        for (auto& diffuser : diffusers[1])
            diffuser.process (diffusedRight, count, k.diffusion);

        if (wideLines)
            runLinesWide (diffusedLeft, diffusedRight, spreads, l, r, count, k, modCos, modSin);
        else
            runLines (diffusedLeft, diffusedRight, spreads, l, r, count, k, modCos, modSin);
    }

    // Advancing in double and wrapping at a full turn keeps rounding from building up over a long
    // session; a sleeping room's phases stand still.
    for (int l = 0; l < kNumLines; ++l)
        phase[l] = std::fmod (phase[l] + (double) phaseIncrement[l] * numSamples, juce::MathConstants<double>::twoPi);
}

void RoomReverb::runLines (const float* inLeft, const float* inRight, const float* spreads, float* left, float* right,
                           int numSamples, const BlockConstants& k, Lines& modCos, Lines& modSin)
{
    const reverblines::LineFields fields { rotationCos,    rotationSin, baseLength, longestDelay,
                                           network.data(), lineWrite,   lineStride };
    reverblines::runLanes<simd::Float4> (fields, damping, inLeft, inRight, spreads, left, right, numSamples, k, modCos,
                                         modSin);
}
