// Four-lane values pass only between functions inlined into the AVX2 forms; the compiler reports such
// warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/FMOperatorChunk.h"

namespace drum::fmdetail
{
#if KELVO_FM_WIDE_OPERATORS
namespace
{
template <int routing>
KELVO_WIDE_TARGET __attribute__ ((flatten)) void runChunkWide (FMVoice& v, const SampleInputs* inputs, int count,
                                                               double* left, double* right) noexcept
{
    runChunk<FloorLanes, routing> (v, inputs, count, left, right);
}
} // namespace

template <int routing>
void runWideChunk (FMVoice& v, const SampleInputs* inputs, int count, double* left, double* right) noexcept
{
    runChunkWide<routing> (v, inputs, count, left, right);
}

template void runWideChunk<0> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<1> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<2> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
template void runWideChunk<3> (FMVoice&, const SampleInputs*, int, double*, double*) noexcept;
#endif
} // namespace drum::fmdetail
