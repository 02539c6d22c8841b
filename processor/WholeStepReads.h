#pragma once

// A sound read forward at a rate of exactly 1 from a whole position lands on a sample every time:
// the interpolation weight of the next sample is 0, so the read is a + 0 b (kept, for the sign of a
// zero and for a next sample that is not finite), exact in floats. These add such a run into a
// voice's output at a gain per side, each sample widened to double, scaled and rounded back as the
// general voice loop does it. The wide forms take eight samples per instruction where the
// processor has AVX2 and give the same bits; a voice chooses them when it is set up, from the
// instruction set its processor or renderer handed down, never per sample.
namespace wholesteps
{
// out[k] += (float) ((double) (a[k] + 0 a[k + 1]) * gain) for k below count; a[count] is read.
void add (const float* a, double gain, float* out, int count);
void addWide (const float* a, double gain, float* out, int count);

// The same read into both sides of a one-channel voice, in one pass.
void addBoth (const float* a, double gainLeft, float* left, double gainRight, float* right, int count);
void addBothWide (const float* a, double gainLeft, float* left, double gainRight, float* right, int count);
} // namespace wholesteps
