#pragma once
#include "platform/simd/Lanes.h"
#include <cstring>

namespace silence
{
// Whether every sample of a run is zero of either sign (a NaN is not), the same answer as comparing
// each with 0.0f. The samples are looked at sixteen at a time, their bits less the sign OR-ed four
// lanes wide, and the scan stops at the first sixteen that hold sound.
inline bool allZero (const float* samples, int n)
{
    constexpr int kChunk = 16;
    int i = 0;
    for (; i + kChunk <= n; i += kChunk)
    {
        simd::Words4 q[4];
        std::memcpy (q, samples + i, sizeof q);
        const simd::Words4 any = ((q[0] | q[1]) | (q[2] | q[3])) << 1;
        if ((any[0] | any[1] | any[2] | any[3]) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}
} // namespace silence
