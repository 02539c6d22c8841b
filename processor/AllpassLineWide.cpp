/*
 * Inlines the shared lane template into a KELVO_WIDE_TARGET function, whose instruction set it
 * takes.
 */
#include "processor/AllpassLineWide.h"
#include "platform/simd/LaneMath.h"

KELVO_WIDE_TARGET void allpassRunWide (AllpassLine& line, float* data, int numSamples, float gain)
{
    line.processLanes<simd::Float8> (data, numSamples, gain);
}
