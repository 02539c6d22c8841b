/*
 * Follows the louder channel's peak, turns it into a wanted reduction in dB, glides towards that
 * and multiplies both channels by one shared gain, so the stereo balance stays put. prepare() must
 * run first, since it derives the per-sample factors from the rate. Once the amount has ramped
 * down to 0, process() clears its state and leaves the audio untouched.
 */
#include "processor/MasterComp.h"
#include <cmath>

namespace
{
constexpr double kDisplayFallSeconds = 0.3, kDisplayRiseSeconds = 0.02;
constexpr double kAttackSeconds = 0.03, kReleaseSeconds = 0.04;
constexpr double kDetectorReleaseSeconds = 0.002;
constexpr double kHoldSeconds = 0.01;
constexpr double kAmountRampSeconds = 0.03;
constexpr float kBypassAmount = 0.001f;
constexpr float kFloorDb = -120.0f;
constexpr float kMaxThresholdDb = -30.0f; // at amount 1
constexpr float kRatio = 4.0f;
constexpr float kSilentDb = -100.0f;
} // namespace

float MasterComp::makeupDb (float amount)
{
    // The loudness the compression takes away at amount 0, 0.1 ... 1.0, given back as make-up.
    static const float kLossDb[11] = { 0.0f, 0.0f, 0.4f, 1.0f, 2.1f, 3.4f, 4.7f, 5.9f, 7.2f, 8.4f, 9.5f };
    const float a = std::max (0.0f, amount) * 10.0f;
    // The cap keeps i + 1 inside the table: amount 1 reads entry 9 with a fraction of 1 and gets
    // 9.5 dB. Amount 0.25 falls halfway between 0.4 and 1.0 and gets 0.7 dB.
    const int i = std::min (9, (int) a);
    return kLossDb[i] + (kLossDb[i + 1] - kLossDb[i]) * (a - (float) i);
}

void MasterComp::prepare (double sampleRate)
{
    // The two display factors are the share kept per sample, because process() raises them to the
    // block length; those below are the share of the distance covered per sample.
    displayFall = (float) std::exp (-1.0 / (kDisplayFallSeconds * sampleRate));
    displayRise = (float) std::exp (-1.0 / (kDisplayRiseSeconds * sampleRate));
    attack = (float) (1.0 - std::exp (-1.0 / (kAttackSeconds * sampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (kReleaseSeconds * sampleRate)));
    detectorRelease = (float) (1.0 - std::exp (-1.0 / (kDetectorReleaseSeconds * sampleRate)));
    holdLength = (int) std::lround (kHoldSeconds * sampleRate);
    amountSmoothed.reset ((int) std::floor (kAmountRampSeconds * sampleRate));
    amountSmoothed.setCurrentAndTargetValue (amountSmoothed.getTargetValue());
    reset();
}

void MasterComp::reset()
{
    // The meter reads the display value: a reset that left it would show the last song's squeeze over silence.
    reduction = detector = displayReduction = 0.0f;
    holdCount = 0;
}

void MasterComp::process (float* left, float* right, int numSamples, float amount)
{
    // An amount below the bypass limit counts as 0, so that a small amount, once settled, stays in
    // bypass instead of ramping out of it again on the next block.
    const float requested = juce::jlimit (0.0f, 1.0f, amount);
    amountSmoothed.setTargetValue (requested < kBypassAmount ? 0.0f : requested);
    // Bypass waits for the ramp to end, as cutting out earlier would make the gain jump.
    if (amountSmoothed.getTargetValue() < kBypassAmount && ! amountSmoothed.isSmoothing())
    {
        reset();
        amountSmoothed.setCurrentAndTargetValue (0.0f);
        displayReduction = 0.0f;
        return;
    }

    float largest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amountSmoothed.getNextValue();
        const float peak = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        // An equal peak restarts the hold too. Its 10 ms span the gap between the crests of a
        // rectified 50 Hz tone, so the level does not sag within each cycle.
        if (peak >= detector)
        {
            detector = peak;
            holdCount = holdLength;
        }
        else if (holdCount > 0)
        {
            --holdCount;
        }
        else
        {
            detector += (peak - detector) * detectorRelease;
        }

        if (detector != levelFor)
        {
            levelFor = detector;
            level = detector > 0.0f ? std::max (kFloorDb, 20.0f * std::log10 (detector)) : kFloorDb;
        }
        const float threshold = kMaxThresholdDb * a;
        // At amount 0.5 the threshold is -15 dB: a level of -3 dB comes out at -12, so 9 dB are
        // wanted, and with 3.4 dB of make-up the settled gain is -5.6 dB.
        const float out = level <= threshold ? level : threshold + (level - threshold) / kRatio;
        const float wanted = std::max (0.0f, level - out);
        reduction += (wanted - reduction) * (wanted > reduction ? attack : release);

        if (a != gainAmount || reduction != gainReduction)
        {
            gainAmount = a;
            gainReduction = reduction;
            const float db = makeupDb (a) - reduction;
            gain = db > kSilentDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
        }
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
        largest = std::max (largest, reduction);
    }

    // Raising the factor to the block length makes the meter's speed independent of the block
    // size.
    const float factor = largest > displayReduction ? displayRise : displayFall;
    displayReduction += (largest - displayReduction) * (1.0f - std::pow (factor, (float) numSamples));
}
