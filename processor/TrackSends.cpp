#include "processor/PluginProcessor.h"

// A track's split into its dry part and its delay and reverb sends, under the "delay" and
// "reverb" knobs and their step locks. The send gains glide in 32-sample ramps, and a step's locks
// take hold 32 samples before the step, so the ramp has arrived when the step's sound begins.

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kLockLead = 32;
constexpr float kHalf = 0.5f;
constexpr float kPi = juce::MathConstants<float>::pi;

float amount (float lock, float knob) { return juce::jlimit (0.0f, 1.0f, std::isnan (lock) ? knob : lock); }

// Up to a half the send rises with its knob while the dry part stays whole; beyond a half the send
// stays full and the dry part falls away on a quarter cosine.
float dryShare (float a) { return a > kHalf ? std::cos ((a - kHalf) * kPi) : 1.0f; }
} // namespace

void KelvoProcessor::runSends (SendRide& ride, float* left, float* right, float* delayLeft, float* delayRight,
                               float* reverbLeft, float* reverbRight, int numSamples, const StepMark* marks,
                               int markCount, int track) const
{
    const auto& params = paramPtrs.tracks[track];
    const float delayKnob = params.delay->load (relaxed);
    const float reverbKnob = params.reverb->load (relaxed);
    const juce::uint32 mask = pattern.activeMask[track].load (relaxed);

    const auto retarget = [&]
    {
        const float r = amount (ride.delayLock, delayKnob), v = amount (ride.reverbLock, reverbKnob);
        ride.setTargets (dryShare (r) * dryShare (v), r > kHalf ? 1.0f : 2.0f * r, std::min (v, kHalf));
    };
    retarget();

    int next = 0;
    for (int i = 0; i < numSamples;)
    {
        // Locks of steps that sound, due within the lead.
        bool changed = false;
        for (; next < markCount && marks[next].offset <= i + kLockLead; ++next)
        {
            const auto& mark = marks[next];
            if (mark.step < 0 || mark.step >= kNumSteps || mark.skipped || (mask & (1u << mark.step)) == 0)
                continue;
            ride.delayLock = mark.locksOff ? NAN : pattern.plDly[track][mark.step].load (relaxed);
            ride.reverbLock = mark.locksOff ? NAN : pattern.plRvb[track][mark.step].load (relaxed);
            changed = true;
        }
        if (changed)
            retarget();

        // The run up to the next mark's lead, per sample while a gain glides, at one gain per
        // signal once all three have settled.
        const int end = next < markCount ? std::clamp (marks[next].offset - kLockLead, i + 1, numSamples) : numSamples;
        for (; i < end && ! ride.settled(); ++i)
        {
            ride.advance();
            const float l = left[i], r = right[i];
            delayLeft[i] = ride.delayGain * l;
            delayRight[i] = ride.delayGain * r;
            reverbLeft[i] = ride.reverbGain * l;
            reverbRight[i] = ride.reverbGain * r;
            left[i] = l * ride.dryGain;
            right[i] = r * ride.dryGain;
        }
        if (i < end)
        {
            const int count = end - i;
            juce::FloatVectorOperations::multiply (delayLeft + i, left + i, ride.delayGain, count);
            juce::FloatVectorOperations::multiply (delayRight + i, right + i, ride.delayGain, count);
            juce::FloatVectorOperations::multiply (reverbLeft + i, left + i, ride.reverbGain, count);
            juce::FloatVectorOperations::multiply (reverbRight + i, right + i, ride.reverbGain, count);
            if (ride.dryGain != 1.0f)
            {
                juce::FloatVectorOperations::multiply (left + i, ride.dryGain, count);
                juce::FloatVectorOperations::multiply (right + i, ride.dryGain, count);
            }
            i = end;
        }
    }
}
