#include "processor/DelayInputSaturator.h"
#include "processor/ChannelsTogether.h"
#include "processor/DelayInputShaper.h"
#include "platform/simd/InstructionSet.h"
#include <algorithm>
#include <cmath>

namespace
{
// Low lift before the leveller: a peaking filter at 120 Hz, +6 dB, Q 1.
constexpr float kLiftOmegaTimesRate = 753.98224f; // 2 pi x 120 Hz
constexpr float kLiftA = 1.41253757f;             // 10^(6 / 40)
constexpr double kLevellerAttackSeconds = 0.05;
constexpr double kLevellerReleaseSeconds = 0.18;
// The release slows down as the envelope grows, but never beyond ten times its own time: a long
// passage at full scale must not hold the leveller down for ever once it has passed.
constexpr float kSlowestReleaseBlend = 0.9f;
constexpr float kLevelThreshold = 0.28f;
constexpr float kMinLevelGain = 0.42f;
constexpr float kDrive = 0.249223933f;
constexpr float kWet = 1.0f;
constexpr double kSaturatorDriveRampSeconds = 0.012, kSaturatorWetRampSeconds = 0.015;
constexpr float kSaturatorShaperOff = 0.001f;
constexpr float kHardnessPerDrive = 14.0f;
constexpr float kMinNorm = 0.001f;
constexpr int kRun = 64; // samples levelled ahead of the shaper, on the stack
} // namespace

void DelayInputSaturator::prepare (double sampleRate, simd::InstructionSet instructionSet)
{
    const float w0 = kLiftOmegaTimesRate / (float) sampleRate;
    const float alpha = std::sin (w0) / 2.0f;
    const float a0 = 1.0f + alpha / kLiftA;
    b0 = (1.0f + alpha * kLiftA) / a0;
    b1 = a1 = -2.0f * std::cos (w0) / a0;
    b2 = (1.0f - alpha * kLiftA) / a0;
    a2 = (1.0f - alpha / kLiftA) / a0;

    attack = (float) std::exp (-1.0 / (kLevellerAttackSeconds * sampleRate));
    release = (float) std::exp (-1.0 / (kLevellerReleaseSeconds * sampleRate));
    driveAmount.reset ((int) std::floor (kSaturatorDriveRampSeconds * sampleRate));
    wetAmount.reset ((int) std::floor (kSaturatorWetRampSeconds * sampleRate));
    driveAmount.setCurrentAndTargetValue (kDrive);
    wetAmount.setCurrentAndTargetValue (kWet);
    wideShaper = simd::runsWide (instructionSet);
    reset();
}

void DelayInputSaturator::reset()
{
    for (int c = 0; c < 2; ++c)
        x1[c] = x2[c] = y1[c] = y2[c] = envelope[c] = 0.0f;
}

void DelayInputSaturator::setShapeFor (float drive)
{
    shapeFor = drive;
    hardness = 1.0f + kHardnessPerDrive * drive;
    norm = std::max (kMinNorm, 1.0f - std::exp (-hardness));
}

void DelayInputSaturator::levelRun (float* const* x, float* const* w, int numChannels, int numSamples)
{
    // The channels run in the same loop with their states in locals, so the two recursions
    // overlap instead of waiting on each other.
    float sx1[2] = { x1[0], x1[1] }, sx2[2] = { x2[0], x2[1] }, sy1[2] = { y1[0], y1[1] }, sy2[2] = { y2[0], y2[1] };
    float env[2] = { envelope[0], envelope[1] };
    const auto step = [&] (int c, int i)
    {
        const float in = x[c][i];
        float v = b0 * in + b1 * sx1[c] + b2 * sx2[c] - a1 * sy1[c] - a2 * sy2[c];
        sx2[c] = sx1[c];
        sx1[c] = in;
        sy2[c] = sy1[c];
        sy1[c] = v;

        const float level = std::abs (v);
        const float factor = envelopeFactor (env[c], level);
        env[c] = factor * env[c] + (1.0f - factor) * level;
        if (env[c] > kLevelThreshold)
            v *= std::max (kMinLevelGain, kLevelThreshold / env[c]);
        w[c][i] = v;
    };
    stepChannelsTogether (numChannels, numSamples, step);
    for (int c = 0; c < numChannels; ++c)
        x1[c] = sx1[c], x2[c] = sx2[c], y1[c] = sy1[c], y2[c] = sy2[c], envelope[c] = env[c];
}

// How much of the envelope a sample keeps: the attack while the level rises above it, else a release
// that blends towards a slower one as the envelope grows, capped so it always decays.
float DelayInputSaturator::envelopeFactor (float env, float level) const noexcept
{
    return level > env ? attack : release + (1.0f - release) * std::min (kSlowestReleaseBlend, env);
}

bool DelayInputSaturator::filterIsSilent() const
{
    for (int c = 0; c < 2; ++c)
        if (x1[c] != 0.0f || x2[c] != 0.0f || y1[c] != 0.0f || y2[c] != 0.0f)
            return false;
    return true;
}

void DelayInputSaturator::skipSilence (int numChannels, int numSamples)
{
    driveAmount.setTargetValue (kDrive);
    wetAmount.setTargetValue (kWet);
    for (int i = 0; i < numSamples && (driveAmount.isSmoothing() || wetAmount.isSmoothing()); ++i)
    {
        driveAmount.getNextValue();
        wetAmount.getNextValue();
    }
    // The leveller alone: on silence the level is 0 and only the envelope moves.
    for (int c = 0; c < numChannels; ++c)
    {
        float& env = envelope[c];
        for (int i = 0; i < numSamples && env != 0.0f; ++i)
        {
            const float factor = envelopeFactor (env, 0.0f);
            env = factor * env + (1.0f - factor) * 0.0f;
        }
    }
}

void DelayInputSaturator::processGliding (float* const* channels, int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float u = driveAmount.getNextValue();
        const float o = wetAmount.getNextValue();
        const bool shaping = u >= kSaturatorShaperOff;
        if (shaping && u != shapeFor)
            setShapeFor (u);

        // One sample at a time through the steady path's leveller and shaper; the shaper reads a
        // whole vector of levelled samples.
        float levelled[2][4] = {};
        float* const in[2] = { channels[0] + i, numChannels > 1 ? channels[1] + i : nullptr };
        float* const out[2] = { levelled[0], levelled[1] };
        levelRun (in, out, numChannels, 1);
        for (int c = 0; c < numChannels; ++c)
            shapeRun (in[c], levelled[c], 1, shaping, u, o);
    }
}

void DelayInputSaturator::shapeRun (float* x, const float* w, int count, bool shaping, float u, float o) const
{
    delayshaper::shapeLanes<simd::Float4> (x, w, count,
                                           { shaping, hardness, norm, u, o, kNegativeScale, kNegativeRate, kMakeUp });
}

void DelayInputSaturator::process (float* left, float* right, int numSamples)
{
    driveAmount.setTargetValue (kDrive);
    wetAmount.setTargetValue (kWet);

    float* const channels[2] = { left, right };
    const int numChannels = right != nullptr ? 2 : 1;
    if (driveAmount.isSmoothing() || wetAmount.isSmoothing())
    {
        processGliding (channels, numChannels, numSamples);
    }
    else
    {
        // Steady amounts: the channels' recursive part runs ahead over a short run, then the
        // shaper takes four (or eight) samples at a time.
        const float u = driveAmount.getCurrentValue(), o = wetAmount.getCurrentValue();
        const bool shaping = u >= kSaturatorShaperOff;
        if (shaping && u != shapeFor)
            setShapeFor (u);
        for (int start = 0; start < numSamples; start += kRun)
        {
            const int count = std::min (kRun, numSamples - start);
            float levelled[2][kRun + 3];
            float* const runIn[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
            float* const runOut[2] = { levelled[0], levelled[1] };
            levelRun (runIn, runOut, numChannels, count);
            for (int c = 0; c < numChannels; ++c)
            {
                std::fill (levelled[c] + count, levelled[c] + count + 3, 0.0f); // the last vector's idle lanes
                if (wideShaper)
                    shapeRunWide (runIn[c], levelled[c], count, shaping, u, o);
                else
                    shapeRun (runIn[c], levelled[c], count, shaping, u, o);
            }
        }
    }
}
