#include "processor/TanhRun.h"
#include "processor/VectorMath.h"
#include "processor/WideFloat.h"

namespace vec
{
void tanhRun (const float* in, float* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (out + i, tanh (load (in + i)));
    if (i < n)
        storePartial (out + i, tanh (loadPartial (in + i, n - i)), n - i);
}

__attribute__ ((target ("avx2"))) void tanhRunWide (const float* in, float* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        wide::store (out + i, wide::tanh (wide::load (in + i)));
    // The rest, fewer than eight, as the narrow form takes them.
    if (i < n)
        tanhRun (in + i, out + i, n - i);
}
} // namespace vec
