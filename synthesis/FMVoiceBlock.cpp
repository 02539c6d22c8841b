#include "synthesis/FMVoice.h"

#include "synthesis/FMVoiceBlock.h"

#include <algorithm>

namespace drum
{
namespace
{
using fmdetail::Double2;
using fmdetail::kChunkSamples;
using fmdetail::SampleInputs;

// Samples one at a time, as next() makes them, from inputs already worked out.
template <int routing>
void runSampleBySample (FMVoice& v, const SampleInputs* inputs, int count, double* left, double* right) noexcept
{
    fmdetail::OutputChain chain (v);
    for (int i = 0; i < count; ++i)
    {
        double out[2] = { 0.0, 0.0 };
        fmdetail::runOperators<routing> (v, inputs[i], out);
        const Double2 y = chain.step (inputs[i], v.stereo ? Double2 { out[0], out[1] } : Double2 { out[0], out[0] });
        left[i] = y[0];
        right[i] = y[1];
    }
    chain.storeTo (v);
}

template <int routing>
void renderChunk (FMVoice& v, const SampleInputs* inputs, int count, [[maybe_unused]] bool tame, double* left,
                  double* right) noexcept
{
#if KELVO_FM_WIDE_OPERATORS
    if (tame && v.wideOperators)
    {
        fmdetail::runWideChunk<routing> (v, inputs, count, left, right);
        return;
    }
#endif
    runSampleBySample<routing> (v, inputs, count, left, right);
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
