#pragma once
#include "platform/simd/LaneMath.h"

// The per-sample steps the reverb's lines take, written once for a group of four lines (simd::Float4)
// and for all eight in one AVX2 vector: each lane does the same operations in the same order, so both
// widths give the same bits. Always inlined, so the eight-lane form is compiled into its AVX2 caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace reverb
{
// Turns each line's modulator one step, then finds the frame its read falls on (j0), the next frame
// (j1, wrapping) and the fraction between them, `lineWrite` frames into a ring of `lineStride`.
template <typename Float, typename Int>
[[gnu::always_inline]] inline void readPositions (Float& c, Float& s, Float rotCos, Float rotSin, Float lengths,
                                                  Float longest, float depth, float spread, int lineWrite,
                                                  int lineStride, Int& j0, Int& j1, Float& frac)
{
    const Float nextCos = c * rotCos - s * rotSin;
    s = s * rotCos + c * rotSin;
    c = nextCos;
    Float delay = depth * (1.0f + s) + lengths * spread;
    delay = longest < delay ? longest : delay;
    delay = 1.0f < delay ? delay : simd::splat<Float> (1.0f);
    Float pos = (float) lineWrite - delay;
    pos = pos < 0.0f ? pos + (float) lineStride : pos;

    j0 = __builtin_convertvector(pos, Int);
    frac = pos - __builtin_convertvector(j0, Float);
    j0 = j0 >= lineStride ? j0 - lineStride : j0;
    j1 = j0 + 1 == lineStride ? Int {} : j0 + 1;
}

// The two outputs from the lines summed in pairs (l with l + 4, which always meet with the same sign);
// a mono output takes their mean.
[[gnu::always_inline]] inline void writeOutputs (simd::Float4 pairs, float gain, float* left, float* right, int i)
{
    const float outL = (pairs[0] - pairs[1]) + (pairs[2] - pairs[3]);
    const float outR = (pairs[0] + pairs[1]) - (pairs[2] + pairs[3]);
    if (right != nullptr)
    {
        left[i] = outL * gain;
        right[i] = outR * gain;
    }
    else
    {
        left[i] = (outL + outR) / 2.0f * gain;
    }
}
} // namespace reverb
#pragma GCC diagnostic pop
