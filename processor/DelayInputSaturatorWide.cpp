#include "processor/DelayInputSaturator.h"
#include "processor/DelayInputShaper.h"

// Wide lanes pass only between functions inlined into the AVX2 form, whose ABI never shows.
#pragma GCC diagnostic ignored "-Wpsabi"

KELVO_WIDE_TARGET void DelayInputSaturator::shapeRunWide (float* x, const float* w, int count, bool shaping, float u,
                                                          float o) const
{
    delayshaper::shapeLanes<simd::Float8> (x, w, count,
                                           { shaping, hardness, norm, u, o, kNegativeScale, kNegativeRate, kMakeUp });
}
