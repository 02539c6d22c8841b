#include "processor/DelayInputSaturator.h"
#include "platform/simd/LaneMath.h"

// The delay input's shaper eight samples at a time: shapeRun's operations lane by lane, the rest
// of the run (fewer than eight) left to shapeRun itself.
KELVO_WIDE_TARGET void DelayInputSaturator::shapeRunWide (float* x, const float* w, int count, bool shaping, float u,
                                                          float o) const
{
    using simd::Float8;
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const Float8 xs = simd::load<simd::Float8> (x + i);
        const Float8 ws = simd::load<simd::Float8> (w + i);
        Float8 y = ws;
        if (shaping)
        {
            const Float8 z = hardness * ws;
            const Float8 e = simd::expLanes (z >= 0.0f ? -z : kNegativeRate * z);
            const Float8 s = z >= 0.0f ? 1.0f - e : -kNegativeScale * (1.0f - e);
            y = ws + (s * 2.0f / norm - ws) * u;
        }
        simd::store (x + i, (xs + (y - xs) * o) * kMakeUp);
    }
    if (i < count)
        shapeRun (x + i, w + i, count - i, shaping, u, o);
}
