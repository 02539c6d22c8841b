/*
 * Drives one or two channels in place. Each sample passes through a recursive peaking filter into
 * scratch memory, then through a tanh curve whose hardness follows the smoothed drive, is mixed
 * with the unfiltered signal, and finally takes a make-up gain ramp over the block. Setting the
 * drive's targets comes first in a block and chooses between a vectorised path for settled
 * smoothers and a sample-by-sample path while either one moves. Filter history, smoother positions
 * and the last make-up gain carry over between blocks, so blocks must arrive in order, after
 * preparation.
 */
#include "processor/AsymmetricDrive.h"
#include <algorithm>
#include "processor/ChannelsTogether.h"
#include "processor/FastTanh.h"
#include "processor/GainRamp.h"
#include "platform/simd/LaneMath.h"
#include <cmath>

namespace
{
// Presence lift before the shaper: a peaking filter at 900 Hz, +1.5 dB, Q 1.
constexpr float kEmphasisOmegaTimesRate = 5654.8667f; // 2 pi x 900 Hz
constexpr float kEmphasisA = 1.0901845f;              // 10^(1.5 / 40)
constexpr double kShapedRampSeconds = 0.012;
constexpr double kWetRampSeconds = 0.015;
constexpr float kFullWetDrive = 0.05f;
// Between these two limits the curve is mixed in linearly over their difference, 0.02 - 0.001 =
// 0.019, so it enters without a jump.
constexpr float kShaperOff = 0.001f;  // below: the shaper passes the signal
constexpr float kShaperBlend = 0.02f; // below: the shaper fades in
constexpr float kShaperBlendSpan = 0.019f;
constexpr float kNegativeHardness = 54.0f, kPositiveHardness = 18.0f;
constexpr float kSilentDb = -100.0f;
} // namespace

const float* AsymmetricDrive::trackTuning()
{
    // Static storage keeps the returned pointer valid for objects that hold on to it.
    static const float kTrackMakeUpDb[11] = {
        0.0f, -1.4f, -1.5f, -2.3f, -4.0f, -5.9f, -7.2f, -8.1f, -8.6f, -8.8f, -8.8f
    };
    return kTrackMakeUpDb;
}

float AsymmetricDrive::wetAmountFor (float drive) { return juce::jlimit (0.0f, 1.0f, drive / kFullWetDrive); }

void AsymmetricDrive::configure (float curveExponent, const float* makeUpTable)
{
    // Call this before prepare, which uses both values for its starting state. The table is held
    // by pointer, not copied, so its 11 entries must outlive this object.
    exponent = curveExponent;
    makeUp = makeUpTable;
}

float AsymmetricDrive::makeUpGainFor (float drive) const
{
    // Interpolates linearly in dB between tenths of the drive. In trackTuning's table a drive of
    // 0.25 gives d = 2.5 and i = 2, so -1.5 + (-2.3 + 1.5) * 0.5 = -1.9 dB, a gain of about 0.80.
    const float d = juce::jlimit (0.0f, 1.0f, drive) * 10.0f;
    // Capped at 9 so that i + 1 stays inside the table: a drive of 1 reads entry 10 through a
    // fraction of 1.
    const int i = std::min (9, (int) d);
    const float db = makeUp[i] + (makeUp[i + 1] - makeUp[i]) * (d - (float) i);
    return db > kSilentDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void AsymmetricDrive::prepare (double sampleRate, float drive)
{
    rate = sampleRate;
    const float w0 = kEmphasisOmegaTimesRate / (float) sampleRate;
    const float s = std::sin (w0), c = std::cos (w0);
    const float alpha = s / 2.0f;
    const float a0 = 1.0f + alpha / kEmphasisA;
    b0 = (1.0f + alpha * kEmphasisA) / a0;
    // In a peaking filter these two coefficients are equal once both are divided by a0.
    b1 = a1 = -2.0f * c / a0;
    b2 = (1.0f - alpha * kEmphasisA) / a0;
    a2 = (1.0f - alpha / kEmphasisA) / a0;

    // Ramp lengths are in whole samples: 0.012 s at 44100 Hz gives 529. The lengths are set before
    // the values, which then start settled at the given drive.
    shapedDrive.reset ((int) std::floor (kShapedRampSeconds * sampleRate));
    wetAmount.reset ((int) std::floor (kWetRampSeconds * sampleRate));
    shapedDrive.setCurrentAndTargetValue (std::pow (juce::jlimit (0.0f, 1.0f, drive), exponent));
    wetAmount.setCurrentAndTargetValue (wetAmountFor (drive));

    // The next block's gain ramp starts from here, so an unchanged drive begins without a fade.
    makeUpGain = makeUpGainFor (drive);
    for (int c2 = 0; c2 < 2; ++c2)
        x1[c2] = x2[c2] = y1[c2] = y2[c2] = 0.0f;
}

void AsymmetricDrive::setShapeFor (float u)
{
    shapeFor = u;
    // Hardness grows with the square of u: at u = 0.5 the negative side gets 1 + 54 * 0.25 = 14.5
    // and the positive side 5.5. Dividing by the tanh of the same hardness keeps an input of 1 or
    // -1 at about its own level, however hard the curve.
    kNegative = 1.0f + kNegativeHardness * u * u;
    kPositive = 1.0f + kPositiveHardness * u * u;
    normNegative = fastTanh (kNegative);
    normPositive = fastTanh (kPositive);
}

void AsymmetricDrive::emphasise (float* const* x, float* const* w, int numChannels, int numSamples)
{
    // The channels' filters run in the same loop with their states in locals, so the two
    // recursions overlap instead of waiting on each other.
    float sx1[2] = { x1[0], x1[1] }, sx2[2] = { x2[0], x2[1] }, sy1[2] = { y1[0], y1[1] }, sy2[2] = { y2[0], y2[1] };
    const auto step = [&] (int c, int i)
    {
        const float in = x[c][i];
        // The input is only read and the result goes to w, because shapeRun still needs the
        // unfiltered samples for the blend.
        const float v = b0 * in + b1 * sx1[c] + b2 * sx2[c] - a1 * sy1[c] - a2 * sy2[c];
        // The older history slot is filled before the newer one is overwritten; the other way
        // round both would hold the same sample.
        sx2[c] = sx1[c];
        sx1[c] = in;
        sy2[c] = sy1[c];
        sy1[c] = v;
        w[c][i] = v;
    };
    stepChannelsTogether (numChannels, numSamples, step);
    for (int c = 0; c < numChannels; ++c)
        x1[c] = sx1[c], x2[c] = sx2[c], y1[c] = sy1[c], y2[c] = sy2[c];
}

void AsymmetricDrive::shapeRun (float* data, const float* dry, const float* w, int numSamples, float u, float o) const
{
    // The member constants must already match u, through follow or setShapeFor, whenever u reaches
    // kShaperOff.
    const bool shaping = u >= kShaperOff, blending = u < kShaperBlend;
    for (int i = 0; i < numSamples; i += 4)
    {
        const int lanes = std::min (4, numSamples - i);
        const simd::Float4 x = lanes == 4 ? simd::load (data + i) : simd::loadPartial (data + i, lanes);
        const simd::Float4 original = dry == nullptr ? x
                                      : lanes == 4   ? simd::load (dry + i)
                                                     : simd::loadPartial (dry + i, lanes);
        // A full vector is loaded even for a partial group, so w needs up to three readable floats
        // past the run.
        const simd::Float4 ws = simd::load (w + i);
        simd::Float4 y = ws;
        if (shaping)
        {
            const auto negative = ws < 0.0f;
            const simd::Float4 k = negative ? simd::splat (kNegative) : simd::splat (kPositive);
            const simd::Float4 norm = negative ? simd::splat (normNegative) : simd::splat (normPositive);
            y = simd::tanhByForm (k * ws) / norm;
            // At u = 0.0105 the factor is 0.0095 / 0.019 = 0.5, half filtered signal and half
            // shaped.
            if (blending)
                y = ws + (y - ws) * (u - kShaperOff) / kShaperBlendSpan;
        }
        // With o at 0 the result is the original without the presence lift; with o at 1 it is the
        // shaped signal alone.
        const simd::Float4 out = original + (y - original) * o;
        if (lanes == 4)
            simd::store (data + i, out);
        else
            simd::storePartial (data + i, out, lanes);
    }
}

bool AsymmetricDrive::follow (float drive)
{
    const float d = juce::jlimit (0.0f, 1.0f, drive);
    // The curve exponent is applied to the target, so the ramp is linear in the shaped value. With
    // the default exponent of 1.74 a drive of 0.5 aims at about 0.30.
    shapedDrive.setTargetValue (std::pow (d, exponent));
    wetAmount.setTargetValue (wetAmountFor (drive));
    if (shapedDrive.isSmoothing() || wetAmount.isSmoothing())
        return false;
    const float u = shapedDrive.getCurrentValue();
    // Below kShaperOff the constants go unread, so they are left as they were.
    if (u >= kShaperOff && u != shapeFor)
        setShapeFor (u);
    return true;
}

void AsymmetricDrive::steadyRun (float* const* channels, const float* const* dry, int numChannels, int start, int count,
                                 float (&w)[2][kRun + 3])
{
    const float u = shapedDrive.getCurrentValue(), o = wetAmount.getCurrentValue();
    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (w[c] + count, w[c] + count + 3, 0.0f); // the last vector's idle lanes
        shapeRun (channels[c] + start, dry[c] != nullptr ? dry[c] + start : nullptr, w[c], count, u, o);
    }
}

void AsymmetricDrive::applyMakeUp (float* const* channels, int numChannels, int numSamples, float drive)
{
    // Both channels ramp from the same previous gain, which is why makeUpGain is replaced only
    // after the loop.
    const float gain = makeUpGainFor (juce::jlimit (0.0f, 1.0f, drive));
    for (int c = 0; c < numChannels; ++c)
        applyGainRamp (channels[c], numSamples, makeUpGain, gain);
    makeUpGain = gain;
}

void AsymmetricDrive::process (float* left, float* right, const float* dryLeft, const float* dryRight, int numSamples,
                               float drive)
{
    float* const channels[2] = { left, right };
    const float* const dry[2] = { dryLeft, dryRight };
    const int numChannels = right != nullptr ? 2 : 1;

    if (follow (drive))
    {
        // Steady smoothers: the pre-emphasis runs ahead over a short run, then the shaper and the
        // blend take four samples at a time.
        for (int start = 0; start < numSamples; start += kRun)
        {
            // With 150 samples the runs are 64, 64 and 22 long.
            const int count = std::min (kRun, numSamples - start);
            float w[2][kRun + 3];
            float* const runIn[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
            float* const runOut[2] = { w[0], w[1] };
            emphasise (runIn, runOut, numChannels, count);
            steadyRun (channels, dry, numChannels, start, count, w);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float u = shapedDrive.getNextValue();
            const float o = wetAmount.getNextValue();
            // The wet ramp outlasts the shaped one, so once u stands still the constants are kept
            // instead of being worked out again for each sample.
            if (u >= kShaperOff && u != shapeFor)
                setShapeFor (u);

            // Zeroed and four wide because shapeRun loads a whole vector for its single sample.
            float w[2][4] = {};
            float* const sampleIn[2] = { channels[0] + i, numChannels > 1 ? channels[1] + i : nullptr };
            float* const sampleOut[2] = { w[0], w[1] };
            emphasise (sampleIn, sampleOut, numChannels, 1);
            for (int c = 0; c < numChannels; ++c)
                shapeRun (sampleIn[c], dry[c] != nullptr ? dry[c] + i : nullptr, w[c], 1, u, o);
        }
    }
    applyMakeUp (channels, numChannels, numSamples, drive);
}

void AsymmetricDrive::processTogether (AsymmetricDrive& first, float* const* firstChannels,
                                       const float* const* firstDry, float firstDrive, AsymmetricDrive& second,
                                       float* const* secondChannels, const float* const* secondDry, float secondDrive,
                                       int numSamples)
{
    // Both calls run before the test, so both drives have their targets and, when steady, the
    // shaper constants that steadyRun relies on.
    const bool firstSteady = first.follow (firstDrive);
    const bool secondSteady = second.follow (secondDrive);
    if (! firstSteady || ! secondSteady || firstChannels[1] == nullptr || secondChannels[1] == nullptr)
    {
        // The targets are already set: each process finds them as it would have set them.
        first.process (firstChannels[0], firstChannels[1], firstDry[0], firstDry[1], numSamples, firstDrive);
        second.process (secondChannels[0], secondChannels[1], secondDry[0], secondDry[1], numSamples, secondDrive);
        return;
    }

    // Four independent recursions (two drives, two channels each) run in the lanes of one vector,
    // each lane doing exactly the arithmetic of its channel's own filter, so one step of the
    // recursion serves all four.
    using simd::Float4;
    // Lane order is first left, first right, second left, second right, and the coefficients,
    // states, inputs and outputs must all keep to it.
    const auto lanes = [&first, &second] (float AsymmetricDrive::*c) {
        return Float4 { first.*c, first.*c, second.*c, second.*c };
    };
    const Float4 b0 = lanes (&AsymmetricDrive::b0), b1 = lanes (&AsymmetricDrive::b1),
                 b2 = lanes (&AsymmetricDrive::b2);
    const Float4 a1 = lanes (&AsymmetricDrive::a1), a2 = lanes (&AsymmetricDrive::a2);
    const auto states = [&first, &second] (float (AsymmetricDrive::*z)[2]) {
        return Float4 { (first.*z)[0], (first.*z)[1], (second.*z)[0], (second.*z)[1] };
    };
    Float4 x1 = states (&AsymmetricDrive::x1), x2 = states (&AsymmetricDrive::x2);
    Float4 y1 = states (&AsymmetricDrive::y1), y2 = states (&AsymmetricDrive::y2);
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int count = std::min (kRun, numSamples - start);
        float w1[2][kRun + 3], w2[2][kRun + 3];
        for (int i = 0; i < count; ++i)
        {
            const Float4 in = { firstChannels[0][start + i], firstChannels[1][start + i], secondChannels[0][start + i],
                                secondChannels[1][start + i] };
            const Float4 v = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = in, y2 = y1, y1 = v;
            w1[0][i] = v[0], w1[1][i] = v[1], w2[0][i] = v[2], w2[1][i] = v[3];
        }
        first.steadyRun (firstChannels, firstDry, 2, start, count, w1);
        second.steadyRun (secondChannels, secondDry, 2, start, count, w2);
    }
    const auto put = [&first, &second] (float (AsymmetricDrive::*z)[2], Float4 v)
    { (first.*z)[0] = v[0], (first.*z)[1] = v[1], (second.*z)[0] = v[2], (second.*z)[1] = v[3]; };
    // Handing the history back lets the next block continue the filters, whether the drives then
    // run together or apart.
    put (&AsymmetricDrive::x1, x1), put (&AsymmetricDrive::x2, x2), put (&AsymmetricDrive::y1, y1),
        put (&AsymmetricDrive::y2, y2);
    first.applyMakeUp (firstChannels, 2, numSamples, firstDrive);
    second.applyMakeUp (secondChannels, 2, numSamples, secondDrive);
}

bool AsymmetricDrive::restsAt (float drive) const
{
    // The stored gain shows where the last block's ramp ended and the table's gain where the next
    // would go; both must be exactly 1, or a ramp would still change the samples.
    return drive == 0.0f && ! shapedDrive.isSmoothing() && ! wetAmount.isSmoothing() &&
           shapedDrive.getCurrentValue() == 0.0f && wetAmount.getCurrentValue() == 0.0f && makeUpGain == 1.0f &&
           makeUpGainFor (0.0f) == 1.0f;
}

void AsymmetricDrive::clearFilter()
{
    // The smoothers and the make-up gain keep their values.
    for (int c = 0; c < 2; ++c)
        x1[c] = x2[c] = y1[c] = y2[c] = 0.0f;
}
