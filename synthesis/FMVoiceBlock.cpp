// Four-lane values pass only between functions inlined into the operator chunk; the compiler reports
// such warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/FMVoice.h"

#include "synthesis/FMOperatorChunk.h"

#include <algorithm>

namespace drum
{
namespace fmdetail
{
namespace
{
template <typename Lanes, int routing>
__attribute__ ((flatten)) void runChunkNarrow (FMVoice& v, const SampleInputs* inputs, int count, double* left,
                                               double* right) noexcept
{
    runChunk<Lanes, routing> (v, inputs, count, left, right);
}
} // namespace

template <int routing>
void runBaselineChunk (FMVoice& v, const SampleInputs* inputs, int count, bool checked, double* left,
                       double* right) noexcept
{
    if (checked)
        runChunkNarrow<CheckedLanes, routing> (v, inputs, count, left, right);
    else
        runChunkNarrow<TameLanes, routing> (v, inputs, count, left, right);
}

template void runBaselineChunk<0> (FMVoice&, const SampleInputs*, int, bool, double*, double*) noexcept;
template void runBaselineChunk<1> (FMVoice&, const SampleInputs*, int, bool, double*, double*) noexcept;
template void runBaselineChunk<2> (FMVoice&, const SampleInputs*, int, bool, double*, double*) noexcept;
template void runBaselineChunk<3> (FMVoice&, const SampleInputs*, int, bool, double*, double*) noexcept;
} // namespace fmdetail

namespace
{
using fmdetail::kChunkSamples;
using fmdetail::SampleInputs;

// A chunk of the voice's operators: the AVX2 form where the chunk is tame and the processor has it, else the
// baseline chunk, tame or checked. Every form gives the same numbers.
template <int routing>
void renderChunk (FMVoice& v, const SampleInputs* inputs, int count, bool tame, double* left, double* right) noexcept
{
#if KELVO_FM_WIDE_OPERATORS
    if (tame && v.wideOperators)
    {
        fmdetail::runWideChunk<routing> (v, inputs, count, left, right);
        return;
    }
#endif
    fmdetail::runBaselineChunk<routing> (v, inputs, count, ! tame, left, right);
}
} // namespace

void FMVoice::render (double* left, double* right, const double* pitchOffsets, int numSamples) noexcept
{
    SampleInputs inputs[kChunkSamples];
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (kChunkSamples, numSamples - done);
        // The phases stay within their turn through the chunk while every increment is tame, so the
        // operators of the whole chunk are tame when its first sample's phases and every sample's
        // increments and modulation are.
        bool tame = fmdetail::phasesWithinTurn (*this);
        prepareChunk (pitchOffsets != nullptr ? pitchOffsets + done : nullptr, inputs, count);
        for (int i = 0; i < count; ++i)
            tame = tame && fmdetail::modulationTame (*this, inputs[i]);
        switch (patch.algo)
        {
            case 0:
                renderChunk<0> (*this, inputs, count, tame, left + done, right + done);
                break;
            case 1:
                renderChunk<1> (*this, inputs, count, tame, left + done, right + done);
                break;
            case 3:
                renderChunk<3> (*this, inputs, count, tame, left + done, right + done);
                break;
            default:
                renderChunk<2> (*this, inputs, count, tame, left + done, right + done);
                break;
        }
        done += count;
    }
}
} // namespace drum
