#pragma once
#include "processor/VectorMath.h"
#include <emmintrin.h>

// vec::tanh working out only the form its lanes take: when all four lanes sit in the odd series'
// range, or all outside it, the other form is not made at all. Each form is vec::tanh's own, so
// every lane gives the same bits; lanes that mix take vec::tanh itself.
namespace vec
{
inline Float4 tanhByForm (Float4 x)
{
    const Float4 a = abs (x);
    const int nearLanes = _mm_movemask_ps ((__m128) (a < kTanhSeriesReach));
    if (nearLanes == 0xf)
        return tanhSeriesLanes (x);
    if (nearLanes == 0)
        return tanhFarLanes (a, x);
    return tanh (x);
}
} // namespace vec
