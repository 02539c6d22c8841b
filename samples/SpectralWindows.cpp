/*
 * Computes a raised-cosine window table and a moving mean of squared samples, which share no
 * state.
 */
#include "samples/SpectralWindows.h"
#include <algorithm>
#include <cmath>
#include "samples/SpectralMath.h"

namespace resynth
{
std::vector<double> hannWindow (int size)
{
    std::vector<double> w ((size_t) std::max (size, 0));
    for (int i = 0; i < size; ++i)
        w[(size_t) i] = 0.5 - 0.5 * std::cos (kTwoPi * i / size);
    return w;
}

std::vector<double> powerEnvelope (const std::vector<float>& x, int window)
{
    const int n = (int) x.size();
    // prefix[i] sums the first i squares, so a mean costs one subtraction whatever the window.
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[(size_t) i + 1] = prefix[(size_t) i] + (double) x[(size_t) i] * (double) x[(size_t) i];

    const int half = std::max (window / 2, 0);
    std::vector<double> out ((size_t) n);
    for (int j = 0; j < n; ++j)
    {
        const int lo = std::max (j - half, 0);
        // hi is exclusive: window 4 at j = 10 averages samples 8..12, at j = 0 only 0..2.
        const int hi = std::min (j + half + 1, n);
        out[(size_t) j] = (prefix[(size_t) hi] - prefix[(size_t) lo]) / std::max (hi - lo, 1);
    }
    return out;
}
} // namespace resynth
