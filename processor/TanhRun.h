#pragma once

// tanh over a run of floats, from one array into another, exactly as vec::tanh gives it value by
// value. The eight-wide form takes twice the values per instruction on processors that have AVX2
// and gives the same bits; wideTanhRunAvailable says whether this processor can run it, and is
// asked once when an effect is prepared, never per sample.
namespace vec
{
void tanhRun (const float* in, float* out, int n);
void tanhRunWide (const float* in, float* out, int n);
bool wideTanhRunAvailable();
} // namespace vec
