#pragma once
#include "platform/simd/LaneMath.h"

// The delay input's shaper, wet mix and make-up over a run of samples, written once for four lanes
// and for eight (compiled for AVX2): each lane does the same operations, so both give the same bits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace delayshaper
{
// The shaper's curve and the amounts for a run.
struct Shape
{
    bool shaping;     // the drive is high enough for the curve to run at all
    float hardness;   // how fast the curve bends
    float norm;       // what brings the curve's full swing back to 1
    float drive, wet; // the amounts of shaped and of wet signal
    float negativeScale, negativeRate, makeUp;
};

// The shaped, mixed and made-up value of dry samples xs levelled to ws.
template <typename V>
[[gnu::always_inline]] inline V shapeVector (V xs, V ws, const Shape& shape)
{
    V y = ws;
    if (shape.shaping)
    {
        const V z = shape.hardness * ws;
        const V e = simd::expLanes (z >= 0.0f ? -z : shape.negativeRate * z);
        const V s = z >= 0.0f ? 1.0f - e : -shape.negativeScale * (1.0f - e);
        y = ws + (s * 2.0f / shape.norm - ws) * shape.drive;
    }
    return (xs + (y - xs) * shape.wet) * shape.makeUp;
}

// The run in place on the dry samples x, from levelled samples w that are readable up to a whole
// number of four-lane vectors (the idle lanes zeros), a vector of V at a time; what is left after
// the last whole vector of V goes four at a time, the last of them partial.
template <typename V>
[[gnu::always_inline]] inline void shapeLanes (float* x, const float* w, int count, const Shape& shape)
{
    constexpr int lanes = simd::kLaneCount<V>;
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        simd::store (x + i, shapeVector (simd::load<V> (x + i), simd::load<V> (w + i), shape));
    if constexpr (lanes > 4)
    {
        if (i < count)
            shapeLanes<simd::Float4> (x + i, w + i, count - i, shape);
    }
    else if (i < count)
    {
        const int rest = count - i;
        const V xs = simd::loadPartial<V> (x + i, rest);
        simd::storePartial (x + i, shapeVector (xs, simd::load<V> (w + i), shape), rest);
    }
}
} // namespace delayshaper
#pragma GCC diagnostic pop
