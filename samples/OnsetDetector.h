#pragma once
#include <vector>

namespace resynth
{
// Attacks of a sound, as ascending sample positions in 0..length - 1, found on its mono analysis signal
// (length at least 64). A spectral-flux peak becomes an onset when the signal near it is loud enough and
// its short-term energy rises by 12 dB, in the full band or above 2500 Hz; onsets sit 2 ms before the
// attack and at least 50 ms apart. The first sound is always an onset when the first detection is more
// than 30 ms after it. Empty when the signal has no spectral flux at all.
std::vector<int> detectOnsets (const float* mono, int length, double sampleRate);
} // namespace resynth
