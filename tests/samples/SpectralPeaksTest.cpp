/*
 * Covers picking peaks from a magnitude spectrum of 1025 bins and dividing the bins among them.
 * findPeaks yields ascending bin numbers, and peakRegion takes such a list with an index into it.
 */
#include <gtest/gtest.h>
#include "samples/SpectralPeaks.h"

using resynth::findPeaks;

namespace
{
std::vector<double> spectrumWith (std::initializer_list<std::pair<int, double>> bins, double base = 1.0)
{
    std::vector<double> mag (1025, base);
    for (const auto& [bin, value] : bins)
        mag[(size_t) bin] = value;
    return mag;
}
} // namespace

TEST (SpectralPeaks, PeakRuleIsStrictOnTheLeftAndNotOnTheRight)
{
    // A peak must exceed the two bins on its left and be no lower than the two on its right. With
    // 5 in bins 200 to 202, bin 200 passes, while 201 and 202 fail against an equal left
    // neighbour.
    struct Case
    {
        const char* name;
        std::vector<double> mag;
        std::vector<int> peaks;
    };
    // The lone 1 in two of the results is a fallback for a spectrum without peaks, since bin 1
    // itself cannot qualify. The list is thus not empty even for flat input.
    const Case cases[] = {
        { "flat spectrum", spectrumWith ({}), { 1 } },
        { "single bump", spectrumWith ({ { 100, 5 } }), { 100 } },
        { "flat top keeps its leftmost bin", spectrumWith ({ { 200, 5 }, { 201, 5 }, { 202, 5 } }), { 200 } },
        { "of equal bins two apart the left one counts", spectrumWith ({ { 300, 5 }, { 302, 5 } }), { 300 } },
        { "second neighbour higher on the left", spectrumWith ({ { 400, 5 }, { 402, 6 } }), { 402 } },
        { "edge bins never count", spectrumWith ({ { 0, 9 }, { 1, 9 }, { 1023, 9 }, { 1024, 9 } }), { 1 } },
        { "bins 2 and 1022 can", spectrumWith ({ { 2, 9 }, { 1022, 9 } }), { 2, 1022 } },
        { "several ascend", spectrumWith ({ { 900, 3 }, { 50, 2 }, { 500, 7 } }), { 50, 500, 900 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findPeaks (c.mag.data()), c.peaks) << c.name;
}

TEST (SpectralPeaks, RegionsSplitHalfwayAndCoverEveryBinOnce)
{
    const std::vector<std::vector<int>> lists { { 1 }, { 10, 20 }, { 10, 21, 500, 1022 }, { 2, 4, 6 } };
    for (const auto& peaks : lists)
    {
        int next = 0;
        for (int j = 0; j < (int) peaks.size(); ++j)
        {
            const auto r = resynth::peakRegion (peaks, j);
            EXPECT_EQ (r.first, next);
            EXPECT_LE (r.first, peaks[(size_t) j]);
            EXPECT_GE (r.last, peaks[(size_t) j]);
            if (j + 1 < (int) peaks.size()) // a bin halfway between two peaks goes to the lower one
                EXPECT_EQ (r.last, (peaks[(size_t) j] + peaks[(size_t) j + 1]) / 2);
            // Each region has to start right after the one before: peaks 10 and 21 split at 31 / 2
            // = 15, so the second starts at 16.
            next = r.last + 1;
        }
        EXPECT_EQ (next, 1025);
    }
}
