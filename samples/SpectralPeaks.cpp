/*
 * Picks local maxima out of a magnitude spectrum and divides the bins among them; peakRegion
 * relies on the ascending, non-empty list that findPeaks leaves.
 */
#include "samples/SpectralPeaks.h"
#include <cstddef>
#include "samples/GatedFrame.h"

namespace resynth
{
void findPeaks (const double* mag, std::vector<int>& peaks)
{
    peaks.clear();
    for (int b = 2; b <= kLastBin - 2; ++b)
    {
        const double m = mag[b];
        if (m > mag[b - 1] && m >= mag[b + 1] && m > mag[b - 2] && m >= mag[b + 2])
            peaks.push_back (b);
    }
    if (peaks.empty())
        peaks.push_back (1);
}

std::vector<int> findPeaks (const double* mag)
{
    std::vector<int> peaks;
    findPeaks (mag, peaks);
    return peaks;
}

PeakRegion peakRegion (const std::vector<int>& peaks, int index)
{
    const int count = (int) peaks.size();
    PeakRegion r;
    // Peaks 10 and 15 meet at 25 / 2 = 12, so one region ends at 12 and the next starts at 13.
    r.first = index == 0 ? 0 : (peaks[(std::size_t) index - 1] + peaks[(std::size_t) index]) / 2 + 1;
    r.last = index == count - 1 ? kLastBin : (peaks[(std::size_t) index] + peaks[(std::size_t) index + 1]) / 2;
    return r;
}
} // namespace resynth
