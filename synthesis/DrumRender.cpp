/*
 * Turns a Sound into a finished audio buffer: it checks the recipe, runs the synthesis model for
 * its kind and version, and tests the samples that come out. render() rejects unknown kinds and
 * wrong value counts before renderModel() picks the kick, fm, classic or rich path. Rich claps and
 * hats may then pass through normaliseLoudness(), which measures, applies gain and bends peaks
 * with softLimit(). The kick and fm paths synthesise into borrowed work buffers, from which
 * finish() makes the buffer they return.
 */
#include "synthesis/DrumRender.h"

#include "synthesis/ClassicFrame.h"
#include "synthesis/ClassicKick.h"
#include "synthesis/Finishing.h"
#include "synthesis/FMVoice.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RichRenderer.h"
#include "synthesis/SoundValues.h"
#include "synthesis/SynthBlocks.h"
#include "synthesis/Texture.h"
#include "synthesis/WorkBuffers.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::kRate;

constexpr float kFmGain = 0.39810717f; // -8 dB: the fm voice sits below the drums' -1 dBFS peak
constexpr double kLoudNormOn = 0.5;
constexpr double kCloseEnoughDb = 0.05;
constexpr double kLargestRaiseDb = 4.0;
constexpr int kRaiseRounds = 2;
constexpr float kLimiterKnee = 0.5346f;
constexpr float kLimiterRange = 0.3564f;

struct LoudnessRow
{
    Kind kind;
    double targetDb;
};

constexpr LoudnessRow kLoudnessTargets[] = {
    { kClap, -18.0 },
    { kClosedHat, -16.0 },
    { kOpenHat, -11.0 },
};

juce::AudioBuffer<float> renderFm (const Sound& sound)
{
    auto& work = blocks::threadWorkBuffers();
    auto& L = work.left;
    auto& R = work.right;
    renderFMRaw (sound, kRate, L, R);

    const SoundValues values (sound);
    const auto texture = values.texture();
    addTexture (L, R, texture.data(), kRate, values.seed(), simd::activeInstructionSet());

    // The texture is already mixed in, so finish() works on the sum, and kFmGain then scales the
    // finished level.
    auto buffer = finish (L, R);
    if (buffer.getNumChannels() > 0)
        buffer.applyGain (kFmGain);
    return buffer;
}

void limitAll (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            x[i] = softLimit (x[i]);
    }
}

float gainOfDb (double db) noexcept { return static_cast<float> (std::pow (10.0, db / 20.0)); }

bool allFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}

juce::AudioBuffer<float> renderModel (const Sound& sound)
{
    if (sound.kind == kKick)
    {
        auto& work = blocks::threadWorkBuffers();
        renderClassicKick (sound, work.left, work.right, KickLength::audible);
        return finish (work.left, work.right);
    }
    if (sound.kind == kFm)
        return renderFm (sound);
    // Kinds 1 to 4 get here, and a version of 0 or below takes the classic path just as 1 does.
    if (sound.version <= 1)
        return renderClassicNoisy (sound);

    auto buffer = renderRich (sound);
    double target = 0.0;
    // An empty buffer is not measured, and target is read only once loudnessTarget() has set it; a
    // snare gets false there and keeps its level.
    if (buffer.getNumChannels() > 0 && SoundValues (sound)["loudNorm"] >= kLoudNormOn &&
        loudnessTarget (sound.kind, target))
        normaliseLoudness (buffer, target);
    return buffer;
}
} // namespace

float softLimit (float x) noexcept
{
    const float magnitude = std::abs (x);
    // Not-a-number fails the comparison and returns unchanged, so allFinite() still catches it.
    if (! (magnitude > kLimiterKnee))
        return x;
    // The curve leaves the knee with slope 1, so it joins the linear part without a corner. An
    // input of 0.891 gives tanh(1) = 0.762 and comes out at about 0.806.
    const float bent = kLimiterKnee + kLimiterRange * std::tanh ((magnitude - kLimiterKnee) / kLimiterRange);
    return x < 0.0f ? -bent : bent;
}

bool loudnessTarget (Kind kind, double& targetDb) noexcept
{
    for (const auto& row : kLoudnessTargets)
    {
        if (row.kind == kind)
        {
            targetDb = row.targetDb;
            return true;
        }
    }
    return false;
}

void normaliseLoudness (juce::AudioBuffer<float>& buffer, double targetDb)
{
    const double over = loudnessDb (buffer) - targetDb;
    if (over > 0.0)
    {
        buffer.applyGain (gainOfDb (-over));
        return;
    }
    if (over >= -kCloseEnoughDb)
        return;

    // The limiter can take back part of a raise, so each round measures anew. With a target of -16
    // dB and a measured -22 dB, the missing 6 dB is cut to 4, a gain of 1.585; if that lands at
    // -18.5 dB, the second round adds 2.5. A sound still short after that stays short.
    for (int round = 0; round < kRaiseRounds; ++round)
    {
        const double up = targetDb - loudnessDb (buffer);
        if (up <= kCloseEnoughDb)
            return;
        buffer.applyGain (gainOfDb (std::min (up, kLargestRaiseDb)));
        limitAll (buffer);
    }
}

juce::AudioBuffer<float> render (const Sound& sound, double)
{
    // Decay tails reach magnitudes far below anything a float sample can hold; flushing them to zero
    // keeps the processor from crawling through subnormal arithmetic, and changes no finished sample.
    const juce::ScopedNoDenormals noDenormals;

    // The cast turns kNoKind (-1) into a huge number, so one comparison rejects both ends before
    // specs() is asked.
    if (static_cast<unsigned> (sound.kind) > static_cast<unsigned> (kFm))
        return {};
    if (sound.values.size() != specs (sound.kind, sound.version).size())
        return {};

    // Values far outside their schema rows (a recipe is clamped as it is read; a Sound made in code is
    // not) can drive a filter or envelope to not-a-number; such a render fails instead of handing on
    // garbage.
    auto buffer = renderModel (sound);
    // An empty buffer has no sample to fail and passes on as the failure result.
    if (! allFinite (buffer))
        return {};
    return buffer;
}
} // namespace drum
