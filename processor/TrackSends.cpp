#include "processor/PluginProcessor.h"
#include "platform/RelaxedOrder.h"

// A track's split into its dry part and its delay and reverb sends, under the "delay" and
// "reverb" knobs and their step locks. The send gains glide in 32-sample ramps, and a step's locks
// take hold 32 samples before the step, so the ramp has arrived when the step's sound begins.

namespace
{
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
                               int markCount, int track, RestingSends resting) const
{
    const bool delayWritten = ! resting.delay, reverbWritten = ! resting.reverb;
    const auto& params = paramPtrs.tracks[track];
    const float delayKnob = params.delay->load (relaxed);
    const float reverbKnob = params.reverb->load (relaxed);
    const juce::uint32 mask = pattern.activeMask[track].load (relaxed);

    // A resting send was found shut for the whole block, and stays so whatever a knob or lock turned
    // to since: its effect has already moved on without it. It opens with the next block.
    const auto retarget = [&]
    {
        const float r = resting.delay ? 0.0f : amount (ride.delayLock, delayKnob);
        const float v = resting.reverb ? 0.0f : amount (ride.reverbLock, reverbKnob);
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
            if (delayWritten)
            {
                delayLeft[i] = ride.delayGain * l;
                delayRight[i] = ride.delayGain * r;
            }
            if (reverbWritten)
            {
                reverbLeft[i] = ride.reverbGain * l;
                reverbRight[i] = ride.reverbGain * r;
            }
            left[i] = l * ride.dryGain;
            right[i] = r * ride.dryGain;
        }
        if (i < end)
        {
            const int count = end - i;
            if (delayWritten)
            {
                juce::FloatVectorOperations::multiply (delayLeft + i, left + i, ride.delayGain, count);
                juce::FloatVectorOperations::multiply (delayRight + i, right + i, ride.delayGain, count);
            }
            if (reverbWritten)
            {
                juce::FloatVectorOperations::multiply (reverbLeft + i, left + i, ride.reverbGain, count);
                juce::FloatVectorOperations::multiply (reverbRight + i, right + i, ride.reverbGain, count);
            }
            if (ride.dryGain != 1.0f)
            {
                juce::FloatVectorOperations::multiply (left + i, ride.dryGain, count);
                juce::FloatVectorOperations::multiply (right + i, ride.dryGain, count);
            }
            i = end;
        }
    }
}

RestingSends KelvoProcessor::restSendEffects (const SendRide& ride, DottedDelay& delay, RoomReverb& reverb,
                                              const StepMark* marks, int markCount, int track, int numSamples,
                                              double bpm) const
{
    // A gain at 0 stays there while every target is 0: the lock in force now and those of every
    // mark of the block (a few more than runSends takes in, which only makes the answer careful).
    const auto& params = paramPtrs.tracks[track];
    const float delayKnob = params.delay->load (relaxed);
    const float reverbKnob = params.reverb->load (relaxed);
    bool delayShut = ride.delayGain == 0.0f && amount (ride.delayLock, delayKnob) == 0.0f;
    bool reverbShut = ride.reverbGain == 0.0f && amount (ride.reverbLock, reverbKnob) == 0.0f;
    for (int m = 0; m < markCount && (delayShut || reverbShut); ++m)
    {
        const auto& mark = marks[m];
        if (mark.step < 0 || mark.step >= kNumSteps)
            continue;
        const float delayLock = mark.locksOff ? NAN : pattern.plDly[track][mark.step].load (relaxed);
        const float reverbLock = mark.locksOff ? NAN : pattern.plRvb[track][mark.step].load (relaxed);
        delayShut = delayShut && amount (delayLock, delayKnob) == 0.0f;
        reverbShut = reverbShut && amount (reverbLock, reverbKnob) == 0.0f;
    }

    // A shut send carries zeros. The resting delay turns them into zeros of its own, and the sleeping
    // reverb leaves them as they are: 0 times the track, signed like it. Added to the track, the
    // delay's zeros change nothing but a negative zero, made positive; returnSends adds a zero for
    // that. After that, the reverb's zeros change nothing at all; beside a sounding delay they
    // could (a negative zero left by its echo), so the reverb rests only with the delay.
    RestingSends resting;
    if (! chain.leaveRestingSendsOut.load (relaxed))
        return resting;
    resting.delay = delayShut && delay.restThrough (2, numSamples, bpm, effects.delayFx[track]);
    resting.reverb = reverbShut && resting.delay && reverb.restThrough (effects.reverbFx[track]);
    return resting;
}

void KelvoProcessor::returnSends (RestingSends resting, DottedDelay& delay, RoomReverb& reverb,
                                  juce::AudioBuffer<float>& delaySend, juce::AudioBuffer<float>& reverbSend,
                                  float* left, float* right, int numSamples, double bpm, int track) const
{
    const int n = numSamples;
    if (resting.delay)
    {
        juce::FloatVectorOperations::add (left, 0.0f, n);
        juce::FloatVectorOperations::add (right, 0.0f, n);
    }
    else
    {
        juce::AudioBuffer<float> delayView (delaySend.getArrayOfWritePointers(), 2, n);
        delay.process (delayView, bpm, &effects.delayFx[track]);
        juce::FloatVectorOperations::add (left, delaySend.getReadPointer (0), n);
        juce::FloatVectorOperations::add (right, delaySend.getReadPointer (1), n);
    }

    // Only the reverberated send returns: the delay's echoes do not feed the room.
    if (! resting.reverb)
    {
        float* reverbLeft = reverbSend.getWritePointer (0);
        float* reverbRight = reverbSend.getWritePointer (1);
        reverb.process (reverbLeft, reverbRight, n, effects.reverbFx[track]);
        juce::FloatVectorOperations::add (left, reverbLeft, n);
        juce::FloatVectorOperations::add (right, reverbRight, n);
    }
}
