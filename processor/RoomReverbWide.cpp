#include "processor/RoomReverbLines.h"

// Wide lanes pass only between functions inlined into the AVX2 form, whose ABI never shows.
#pragma GCC diagnostic ignored "-Wpsabi"

KELVO_WIDE_TARGET void RoomReverb::runLinesWide (const float* inLeft, const float* inRight, const float* spreads,
                                                 float* left, float* right, int numSamples, const BlockConstants& k,
                                                 Lines& modCos, Lines& modSin)
{
    const reverblines::LineFields fields { rotationCos,    rotationSin, baseLength, longestDelay,
                                           network.data(), lineWrite,   lineStride };
    reverblines::runLanes<simd::Float8> (fields, damping, inLeft, inRight, spreads, left, right, numSamples, k, modCos,
                                         modSin);
}
