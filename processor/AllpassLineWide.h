#pragma once
#include "processor/AllpassLine.h"

// AllpassLine::process (data, numSamples, gain) eight samples at a time, for processors with AVX2
// (the instruction set handed to an effect when it is prepared). Each sample goes through the same
// operations as in the narrow form, so the bits are the same.
void allpassRunWide (AllpassLine& line, float* data, int numSamples, float gain);
