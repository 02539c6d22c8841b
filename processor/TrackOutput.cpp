/*
 * Shapes a stereo track in place, with no allocation. Pan and level carry state between blocks
 * through references their caller owns, so a glide continues across block borders; width and
 * ducking keep none, and depend only on their arguments. Each stage first looks for a case where
 * it can skip its per-sample loop, which is why settled values are compared exactly.
 */
#include "processor/TrackOutput.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include "platform/RelaxedOrder.h"

namespace trackout
{
namespace
{
constexpr float kPanSettled = 0.00001f;
constexpr float kWidthNeutral = 0.001f;
constexpr float kDuckOff = 0.001f;
constexpr float kDuckThresholdDb = -3.0f; // at amount 0, falling 37 dB more at amount 1
constexpr float kDuckThresholdRange = 37.0f;
constexpr float kDuckRatio = 0.95f; // share of the overshoot taken off
constexpr double halfPi = juce::MathConstants<double>::halfPi;
constexpr int kNumSteps = 32;

float lockAt (const StepMark& mark, const std::atomic<float>* locks)
{
    // The range tests come before the array read, so a bad step never indexes locks; NAN stands
    // for "no lock" and hands the level back to the knob.
    return mark.locksOff || mark.step < 0 || mark.step >= kNumSteps ? NAN : locks[mark.step].load (relaxed);
}
} // namespace

float levelGain (float db) { return db > kSilentLevelDb ? std::pow (10.0f, db / 20.0f) : 0.0f; }

void pan (float& now, float target, double rate, float* left, float* right, int numSamples)
{
    float p = now;
    if (p == 0.0f && target == 0.0f)
        return;

    const auto glide = (float) (1.0 - std::exp (-1.0 / (kPanGlideSeconds * rate)));
    for (int i = 0; i < numSamples; ++i)
    {
        p += (target - p) * glide;
        // A one-pole only creeps toward its target; snapping lets a pan back at centre reach
        // exactly 0 and take the early return above.
        if (std::abs (target - p) < kPanSettled)
            p = target;
        if (p > 0.0f)
            left[i] *= (float) std::cos (p * halfPi);
        else if (p < 0.0f)
            right[i] *= (float) std::cos (p * halfPi);
    }
    now = p;
}

void level (LevelGain& state, float knobDb, float glide, const StepMark* marks, int markCount,
            const std::atomic<float>* locks, float* left, float* right, int numSamples)
{
    const auto targetNow = [&] { return levelGain (std::isnan (state.lock) ? knobDb : state.lock); };
    float target = targetNow();
    float gain = state.gain;

    // Settled, and no step in the block moves the target off the gain (a step without a lock of its
    // own mostly): one gain for the whole block (at unity, nothing to do).
    bool settled = gain == target;
    float lock = state.lock;
    // Works on a local copy of the lock: if a mark unsettles the gain, state.lock is still
    // untouched and the loop below replays the marks from the first. Both loops need marks sorted
    // by offset.
    for (int m = 0; settled && m < markCount && marks[m].offset < numSamples; ++m)
    {
        lock = lockAt (marks[m], locks);
        settled = levelGain (std::isnan (lock) ? knobDb : lock) == gain;
    }
    if (settled)
    {
        state.lock = lock;
        if (gain != 1.0f)
        {
            juce::FloatVectorOperations::multiply (left, gain, numSamples);
            juce::FloatVectorOperations::multiply (right, gain, numSamples);
        }
        return;
    }
    int next = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        for (; next < markCount && marks[next].offset <= i; ++next)
        {
            state.lock = lockAt (marks[next], locks);
            target = targetNow();
        }
        gain += (target - gain) * glide;
        left[i] *= gain;
        right[i] *= gain;
    }
    state.gain = gain;
}

void width (float amount, float* left, float* right, int numSamples)
{
    if (std::abs (amount - 1.0f) < kWidthNeutral)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        // At amount 0 both sides become the mid; at 2, left 1 and right 0 become 1.5 and -0.5, so
        // peaks can grow.
        const float mid = (left[i] + right[i]) * 0.5f, side = (left[i] - right[i]) * 0.5f * amount;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void duck (float amount, const float* envelopeDb, float* left, float* right, int numSamples)
{
    // Written as a negation so that a NaN amount also returns.
    if (! (amount > kDuckOff))
        return;
    const float threshold = kDuckThresholdDb - kDuckThresholdRange * amount;
    for (int i = 0; i < numSamples; ++i)
    {
        const float over = envelopeDb[i] - threshold;
        if (over > 0.0f)
        {
            // At amount 0.5 the threshold is -21.5 dB; a kick at -11.5 dB is 10 over, so 9.5 dB
            // comes off, a gain of about 0.33.
            const float gain = std::pow (10.0f, -kDuckRatio * over / 20.0f);
            left[i] *= gain;
            right[i] *= gain;
        }
    }
}
} // namespace trackout
