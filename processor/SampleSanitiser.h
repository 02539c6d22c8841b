#pragma once
#include <cmath>
#include "platform/simd/LaneMath.h"

// Replaces every sample that is not finite or whose magnitude is 64 or more by silence: runaway
// voices and effects must not reach the filters, the feedback paths or the host. Four at a time:
// a sample is kept exactly where the comparison holds, so the result is the one-by-one result.
inline void sanitiseSamples (float* samples, int numSamples)
{
    constexpr float kRunaway = 64.0f;
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const simd::Float4 x = simd::load (samples + i);
        simd::store (samples + i, simd::abs (x) < kRunaway ? x : simd::splat (0.0f));
    }
    for (; i < numSamples; ++i)
        if (! (std::abs (samples[i]) < kRunaway))
            samples[i] = 0.0f;
}
