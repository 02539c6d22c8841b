#pragma once
#include <cmath>

// A track's send gains (dry part, delay send, reverb send) gliding to their targets in 32-sample
// ramps, and the delay and reverb step locks in force (NaN = none).
struct SendRide
{
    static constexpr float kGlideSamples = 32.0f;

    float dryGain = 1.0f, delayGain = 0.0f, reverbGain = 0.0f;
    float dryTarget = 0.0f, delayTarget = 0.0f, reverbTarget = 0.0f;
    float dryStep = 0.0f, delayStep = 0.0f, reverbStep = 0.0f;
    float delayLock = NAN, reverbLock = NAN;

    // A target that differs from the stored one replaces it and restarts that gain's glide.
    void setTargets (float dry, float delay, float reverb)
    {
        retarget (dryTarget, dryStep, dry);
        retarget (delayTarget, delayStep, delay);
        retarget (reverbTarget, reverbStep, reverb);
    }

    // All three gains on their targets: advance() would change nothing.
    bool settled() const { return dryGain == dryTarget && delayGain == delayTarget && reverbGain == reverbTarget; }

    // Moves the three gains one sample along their glides.
    void advance()
    {
        glide (dryGain, dryTarget, dryStep);
        glide (delayGain, delayTarget, delayStep);
        glide (reverbGain, reverbTarget, reverbStep);
    }

private:
    static void retarget (float& target, float& step, float value)
    {
        if (value != target)
        {
            target = value;
            step = 0.0f;
        }
    }

    // A glide without a step, or with one pointing away from the target, starts a new 32-sample
    // ramp from where the gain is; the gain lands exactly on the target on the 32nd sample, however
    // the steps have rounded.
    static void glide (float& gain, float target, float& step)
    {
        if (gain == target)
            return;
        if (step == 0.0f || (step > 0.0f) != (target > gain))
            step = (target - gain) / kGlideSamples;
        const float before = gain;
        gain += step;
        // Within half a step counts as arrived; so does a step too small to move the gain at all.
        const float remaining = target - gain;
        if (gain == before || (step > 0.0f && remaining <= 0.5f * step) || (step < 0.0f && remaining >= 0.5f * step))
        {
            gain = target;
            step = 0.0f;
        }
    }
};

// Which of a track's send effects sit a block out: a send held at exactly 0 for the whole block
// into an effect at rest, which would give back what adding nothing gives.
struct RestingSends
{
    bool delay = false, reverb = false;
};
