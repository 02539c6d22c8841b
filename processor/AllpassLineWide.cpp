#include "processor/AllpassLineWide.h"
#include "processor/WideFloat.h"

__attribute__ ((target ("avx2"))) void allpassRunWide (AllpassLine& line, float* data, int numSamples, float gain)
{
    line.processLanes<wide::Float8> (data, numSamples, gain);
}
