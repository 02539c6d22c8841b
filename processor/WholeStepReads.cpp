#include "processor/WholeStepReads.h"
#include "processor/VectorMath.h"
#include "processor/WideFloat.h"

namespace
{
#pragma GCC diagnostic ignored "-Wpsabi"
using Double4 = double __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));

float readOne (const float* a, int k) { return a[k] + 0.0f * a[k + 1]; }

// One body for both widths: F is the float vector, D the double vector of as many lanes.
template <typename F, typename D>
[[gnu::always_inline]] inline int addLanes (const float* a, double gain, float* out, int count)
{
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    const D g = vec::fillLanes<D> (gain);
    int k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        const F s = vec::loadLanes<F> (a + k) + 0.0f * vec::loadLanes<F> (a + k + 1);
        const D scaled = __builtin_convertvector (s, D) * g;
        vec::storeLanes (out + k, vec::loadLanes<F> (out + k) + __builtin_convertvector (scaled, F));
    }
    return k;
}

template <typename F, typename D>
[[gnu::always_inline]] inline int addBothLanes (const float* a, double gainLeft, float* left, double gainRight,
                                                float* right, int count)
{
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    const D gl = vec::fillLanes<D> (gainLeft), gr = vec::fillLanes<D> (gainRight);
    int k = 0;
    for (; k + lanes <= count; k += lanes)
    {
        const F s = vec::loadLanes<F> (a + k) + 0.0f * vec::loadLanes<F> (a + k + 1);
        const D wide = __builtin_convertvector (s, D);
        vec::storeLanes (left + k, vec::loadLanes<F> (left + k) + __builtin_convertvector (wide * gl, F));
        vec::storeLanes (right + k, vec::loadLanes<F> (right + k) + __builtin_convertvector (wide * gr, F));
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
    addRest (a, gain, out, addLanes<vec::Float4, Double4> (a, gain, out, count), count);
}

__attribute__ ((target ("avx2"))) void addWide (const float* a, double gain, float* out, int count)
{
    addRest (a, gain, out, addLanes<wide::Float8, Double8> (a, gain, out, count), count);
}

void addBoth (const float* a, double gainLeft, float* left, double gainRight, float* right, int count)
{
    const int k = addBothLanes<vec::Float4, Double4> (a, gainLeft, left, gainRight, right, count);
    addBothRest (a, gainLeft, left, gainRight, right, k, count);
}

__attribute__ ((target ("avx2"))) void addBothWide (const float* a, double gainLeft, float* left, double gainRight,
                                                    float* right, int count)
{
    const int k = addBothLanes<wide::Float8, Double8> (a, gainLeft, left, gainRight, right, count);
    addBothRest (a, gainLeft, left, gainRight, right, k, count);
}
} // namespace wholesteps
