#include "samples/GatedFrame.h"
#include <algorithm>
#include <cmath>

namespace resynth
{
FrameGate gateAround (double centre, int windowSize, const std::vector<double>* cuts)
{
    FrameGate g;
    g.start = nearest (centre) - windowSize / 2;
    g.lo = g.start;
    g.hi = g.start + windowSize;
    if (cuts == nullptr)
        return g;

    // Only cuts strictly inside the window can move either end; they are found by bisection.
    const auto first = std::upper_bound (cuts->begin(), cuts->end(), (double) g.start);
    for (auto it = first; it != cuts->end() && *it < (double) (g.start + windowSize); ++it)
    {
        const double f = *it;
        if (centre < f && f < g.hi)
            g.hi = nearest (f);
        if (g.lo < f && f <= centre)
            g.lo = nearest (f);
    }
    return g;
}

namespace
{
// Copies the gated, windowed samples of one frame into the real (offset 0) or imaginary (offset 1)
// parts of an interleaved buffer of window.size() complex values.
void fillGated (const std::vector<float>& x, double centre, const std::vector<double>& window,
                const std::vector<double>* cuts, double* interleaved, int part)
{
    const int w = (int) window.size();
    const auto g = gateAround (centre, w, cuts);
    const int from = std::max ({ g.lo, 0, g.start });
    const int to = std::min ({ g.hi, (int) x.size(), g.start + w });
    for (int n = from; n < to; ++n)
        interleaved[2 * (n - g.start) + part] = (double) x[(size_t) n] * window[(size_t) (n - g.start)];
}
} // namespace

Spectrum frameAt (const std::vector<float>& x, double centre, const std::vector<double>& window, int size,
                  const std::vector<double>* cuts)
{
    Spectrum out ((size_t) std::max (size, 0));
    if ((int) window.size() <= size)
        fillGated (x, centre, window, cuts, reinterpret_cast<double*> (out.data()), 0);
    fft (out, false);
    return out;
}

void framePairAt (const std::vector<float>& x, double centre, const std::vector<double>& window,
                  const std::vector<double>* cuts, FramePair& pair)
{
    // Both frames are real, so the first goes into the real parts and the second into the imaginary
    // parts of one transform Z; then X1[k] = (Z[k] + conj Z[N - k]) / 2 and X2[k] = (Z[k] - conj Z[N - k]) / 2i.
    std::fill (pair.scratch.begin(), pair.scratch.end(), std::complex<double>());
    auto* z = reinterpret_cast<double*> (pair.scratch.data());
    fillGated (x, centre, window, cuts, z, 0);
    fillGated (x, centre + kHop, window, cuts, z, 1);
    fft (pair.scratch.data(), kFrameSize, false);

    for (int k = 0; k < kHalfBins; ++k)
    {
        const int m = (kFrameSize - k) & (kFrameSize - 1);
        const double ar = z[2 * k], ai = z[2 * k + 1];
        const double br = z[2 * m], bi = z[2 * m + 1];
        pair.first[(size_t) k] = { 0.5 * (ar + br), 0.5 * (ai - bi) };
        pair.second[(size_t) k] = { 0.5 * (ai + bi), -0.5 * (ar - br) };
    }
}

bool nearUnitRate (const std::vector<double>& outPos, double centre, int length)
{
    constexpr double kUnitRateTolerance = 0.08;
    const int i = std::clamp ((int) centre, 0, length - 2);
    return std::abs (outPos[(size_t) i + 1] - outPos[(size_t) i] - 1.0) < kUnitRateTolerance;
}
} // namespace resynth
