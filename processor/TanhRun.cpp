#include "processor/TanhRun.h"
#include "platform/simd/LaneMath.h"

namespace
{
// Whole vectors of the run, each taking only the form its lanes need; gives how many values it took.
template <typename V>
[[gnu::always_inline]] inline int tanhRunLanes (const float* in, float* out, int n)
{
    constexpr int lanes = simd::kLaneCount<V>;
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        simd::store (out + i, simd::tanhByForm (simd::load<V> (in + i)));
    return i;
}
} // namespace

namespace simd
{
void tanhRun (const float* in, float* out, int n)
{
    const int i = tanhRunLanes<Float4> (in, out, n);
    if (i < n)
        storePartial (out + i, tanh (loadPartial (in + i, n - i)), n - i);
}

// The rest, fewer than eight, as the narrow form takes them.
KELVO_WIDE_TARGET void tanhRunWide (const float* in, float* out, int n)
{
    const int i = tanhRunLanes<Float8> (in, out, n);
    if (i < n)
        tanhRun (in + i, out + i, n - i);
}
} // namespace simd
