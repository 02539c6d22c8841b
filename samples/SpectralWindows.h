#pragma once
#include <vector>

namespace resynth
{
// Periodic Hann window: w[i] = 0.5 - 0.5 cos(2 pi i / size), so w[0] = 0 and w[size / 2] = 1. Periodic
// rather than symmetric so that windows overlapped at a quarter of their size or less sum to a constant.
std::vector<double> hannWindow (int size);

// Centred moving mean of x squared over trunc(window / 2) samples either side; at the ends the mean is
// taken over the part of the window inside the signal. Window 0 or 1 gives x squared.
std::vector<double> powerEnvelope (const std::vector<float>& x, int window);
} // namespace resynth
