#pragma once

// tanh over a run of floats, from one array into another, exactly as simd::tanh gives it value by
// value. The eight-wide form takes twice the values per instruction on processors that have AVX2
// and gives the same bits; it runs only where the instruction set handed to an effect when it is
// prepared is AVX2, never chosen per sample.
namespace simd
{
void tanhRun (const float* in, float* out, int n);
void tanhRunWide (const float* in, float* out, int n);
} // namespace simd
