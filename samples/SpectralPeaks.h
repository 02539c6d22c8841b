#pragma once
#include <vector>

// Spectral peaks of a 1025-bin magnitude spectrum and the regions of bins that travel with each peak.
namespace resynth
{
// Bins 2..1022 that rise strictly above both left neighbours and are not below either right neighbour,
// so of a flat top the leftmost bin counts. Ascending. A spectrum without any gives the single bin 1.
std::vector<int> findPeaks (const double* mag);
void findPeaks (const double* mag, std::vector<int>& peaks);

// Inclusive bin range of one peak: from halfway after the previous peak to halfway to the next one,
// in integer division, the first region starting at bin 0 and the last ending at bin 1024. The regions
// are contiguous and cover every bin once.
struct PeakRegion
{
    int first = 0;
    int last = 0;
};
PeakRegion peakRegion (const std::vector<int>& peaks, int index);
} // namespace resynth
