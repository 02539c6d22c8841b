#pragma once
#include "processor/VectorMath.h"
#include <emmintrin.h>

// vec::tanh working out only the form its lanes take: when all four lanes sit in the odd series'
// range, or all outside it, the other form is not made at all. Each form is written exactly as
// vec::tanh writes it, so every lane gives the same bits; lanes that mix take vec::tanh itself.
namespace vec
{
inline Float4 tanhByForm (Float4 x)
{
    const Float4 a = abs (x);
    const int nearLanes = _mm_movemask_ps ((__m128) (a < 0.25f));
    if (nearLanes == 0xf)
    {
        const Float4 x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                    + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    }
    if (nearLanes == 0)
    {
        const Float4 t = exp (-2.0f * a);
        return copySign ((1.0f - t) / (1.0f + t), x);
    }
    return tanh (x);
}
} // namespace vec
