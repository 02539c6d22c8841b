#include "processor/TanhRun.h"
#include "processor/TanhByForm.h"
#include "processor/VectorMath.h"
#include "processor/WideFloat.h"
#include <immintrin.h>

namespace vec
{
void tanhRun (const float* in, float* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (out + i, tanhByForm (load (in + i)));
    if (i < n)
        storePartial (out + i, tanh (loadPartial (in + i, n - i)), n - i);
}

// Eight values take only the form their lanes need, as tanhByForm does for four: each form is
// vec::tanh's own lane by lane, so the bits are the same whichever is taken.
__attribute__ ((target ("avx2"))) void tanhRunWide (const float* in, float* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const wide::Float8 x = wide::load (in + i);
        const wide::Float8 a = wide::abs (x);
        const int nearLanes = _mm256_movemask_ps ((__m256) (a < kTanhSeriesReach));
        if (nearLanes == 0xff)
            wide::store (out + i, tanhSeriesLanes (x));
        else if (nearLanes == 0)
            wide::store (out + i, tanhFarLanes (a, x));
        else
            wide::store (out + i, wide::tanh (x));
    }
    // The rest, fewer than eight, as the narrow form takes them.
    if (i < n)
        tanhRun (in + i, out + i, n - i);
}
} // namespace vec
