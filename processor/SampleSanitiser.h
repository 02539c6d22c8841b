#pragma once
#include <cmath>

// Replaces every sample that is not finite or whose magnitude is 64 or more by silence: runaway
// voices and effects must not reach the filters, the feedback paths or the host.
inline void sanitiseSamples (float* samples, int numSamples)
{
    constexpr float kRunaway = 64.0f;
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (samples[i]) < kRunaway))
            samples[i] = 0.0f;
}
