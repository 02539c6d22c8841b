/*
 * Mixes a run of samples into one or two outputs, on top of what they already hold. A vector loop
 * takes whole groups of four or eight and returns the index it reached, and a scalar loop finishes
 * from there. Both do the same arithmetic in the same order, so the split point does not show in
 * the result. No state is kept between calls.
 */
#include "processor/WholeStepReads.h"
#include "platform/simd/Lanes.h"

namespace
{
#pragma GCC diagnostic ignored "-Wpsabi"
using simd::Double4;
using simd::Double8;

// The zero term is not idle: an infinite next sample makes the result NaN.
float readOne (const float* a, int k) { return a[k] + 0.0f * a[k + 1]; }

// One body for both widths: F is the float vector, D the double vector of as many lanes.
template <typename F, typename D>
[[gnu::always_inline]] inline int addLanes (const float* a, double gain, float* out, int count)
{
    constexpr int lanes = simd::kLaneCount<F>;
    const D g = simd::splat<D> (gain);
    int k = 0;
    // Stops before a partial group: a count of 10 with four lanes returns 8, a count of 3 returns
    // 0.
    for (; k + lanes <= count; k += lanes)
    {
        const F s = simd::load<F> (a + k) + 0.0f * simd::load<F> (a + k + 1);
        const D scaled = simd::convert<D> (s) * g;
        // The product is rounded to float before the addition, just as addRest does it.
        simd::store (out + k, simd::load<F> (out + k) + simd::convert<F> (scaled));
    }
    return k;
}

template <typename F, typename D>
[[gnu::always_inline]] inline int addBothLanes (const float* a, double gainLeft, float* left, double gainRight,
                                                float* right, int count)
{
    constexpr int lanes = simd::kLaneCount<F>;
    const D gl = simd::splat<D> (gainLeft), gr = simd::splat<D> (gainRight);
    int k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        const F s = simd::load<F> (a + k) + 0.0f * simd::load<F> (a + k + 1);
        // Read and widened once, then scaled separately for each side.
        const D wide = simd::convert<D> (s);
        simd::store (left + k, simd::load<F> (left + k) + simd::convert<F> (wide * gl));
        simd::store (right + k, simd::load<F> (right + k) + simd::convert<F> (wide * gr));
    }
    return k;
}

void addRest (const float* a, double gain, float* out, int k, int count)
{
    for (; k < count; ++k)
        out[k] += (float) ((double) readOne (a, k) * gain);
}

void addBothRest (const float* a, double gainLeft, float* left, double gainRight, float* right, int k, int count)
{
    for (; k < count; ++k)
    {
        const double s = readOne (a, k);
        left[k] += (float) (s * gainLeft);
        right[k] += (float) (s * gainRight);
    }
}
} // namespace

namespace wholesteps
{
void add (const float* a, double gain, float* out, int count)
{
    // The vector part runs first, as an argument, and its result is the k where addRest begins.
    addRest (a, gain, out, addLanes<simd::Float4, Double4> (a, gain, out, count), count);
}

// Call only where the processor has AVX2; there is no check here.
KELVO_WIDE_TARGET void addWide (const float* a, double gain, float* out, int count)
{
    addRest (a, gain, out, addLanes<simd::Float8, Double8> (a, gain, out, count), count);
}

void addBoth (const float* a, double gainLeft, float* left, double gainRight, float* right, int count)
{
    const int k = addBothLanes<simd::Float4, Double4> (a, gainLeft, left, gainRight, right, count);
    addBothRest (a, gainLeft, left, gainRight, right, k, count);
}

KELVO_WIDE_TARGET void addBothWide (const float* a, double gainLeft, float* left, double gainRight, float* right,
                                    int count)
{
    const int k = addBothLanes<simd::Float8, Double8> (a, gainLeft, left, gainRight, right, count);
    addBothRest (a, gainLeft, left, gainRight, right, k, count);
}
} // namespace wholesteps
