/*
 * Checks how analysis frames are cut out of a signal. First the gate is tested alone: the window's
 * start and the range of samples that the cuts leave open. The next test takes that gate as given
 * and compares a frame, transformed back to time, with the windowed input inside it. The last test
 * holds the paired transform to the result of two single frames, so it rests on the single frame
 * being right.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "samples/GatedFrame.h"
#include "samples/SpectralWindows.h"

using namespace resynth;

namespace
{
// Starts at 1 and climbs by 0.001 per sample, so no sample is zero and each differs from its
// neighbours. A frame shifted by one sample or zeroed by mistake then shows up.
std::vector<float> risingRamp (int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = 1.0f + 0.001f * (float) i;
    return x;
}

// The windowed samples a frame holds, recovered by transforming it back.
std::vector<double> timeSamplesOf (Spectrum frame)
{
    // The frame is a by-value copy, so the inverse transform can overwrite it. The results are
    // compared without any division, so the inverse must already be scaled.
    fft (frame, true);
    std::vector<double> out (frame.size());
    for (size_t i = 0; i < frame.size(); ++i)
        out[i] = frame[i].real();
    return out;
}
} // namespace

TEST (GatedFrame, GateStopsAtTheNearestCutsInsideTheWindow)
{
    struct Case
    {
        double centre;
        std::vector<double> cuts;
        int lo;
        int hi;
    };
    // Without cuts the gate spans the whole 2048-sample window. For 5000.5 the centre rounds up to
    // 5001, so it runs from 5001 - 1024 = 3977 to 3977 + 2048 = 6025.
    const Case cases[] = {
        { 5000.0, {}, 3976, 6024 },
        { 5000.4, {}, 3976, 6024 }, // the window starts at nearest(centre) - 1024
        { 5000.5, {}, 3977, 6025 },
        { 5000.0, { 4500, 5500 }, 4500, 5500 },
        { 5000.0, { 4000, 4500, 5500, 5900 }, 4500, 5500 }, // the last cut before and the first after
        { 5000.0, { 5000 }, 5000, 6024 },                   // a cut at the centre belongs to the frame
        { 5000.0, { 3976, 6024 }, 3976, 6024 },             // cuts on the window's edges change nothing
        { 5000.0, { 3000, 7000 }, 3976, 6024 },             // cuts outside the window are ignored
    };
    for (const auto& c : cases)
    {
        const auto g = gateAround (c.centre, kFrameSize, &c.cuts);
        EXPECT_EQ (g.lo, c.lo) << "centre " << c.centre;
        EXPECT_EQ (g.hi, c.hi) << "centre " << c.centre;
        EXPECT_EQ (g.start, nearest (c.centre) - 1024);
    }
}

TEST (GatedFrame, FrameHoldsTheWindowedSamplesInsideItsGateOnly)
{
    const auto x = risingRamp (3000);
    const auto window = hannWindow (kFrameSize);
    struct Case
    {
        double centre;
        std::vector<double> cuts;
    };
    // The window around 0 starts at -1024 and the one around 2900 ends at 3924, past the 3000
    // samples, so both ends of the signal are crossed.
    const Case cases[] = {
        { 0.0, {} }, { 1500.0, {} }, { 1500.0, { 1500 } }, { 1500.0, { 1200, 1800 } }, { 2900.0, {} }
    };
    for (const auto& c : cases)
    {
        const auto samples = timeSamplesOf (frameAt (x, c.centre, window, kFrameSize, &c.cuts));
        const auto g = gateAround (c.centre, kFrameSize, &c.cuts);
        for (int i = 0; i < kFrameSize; ++i)
        {
            const int n = g.start + i;
            const bool inside = n >= g.lo && n < g.hi && n >= 0 && n < (int) x.size();
            const double expected = inside ? x[(size_t) n] * window[(size_t) i] : 0.0;
            ASSERT_NEAR (samples[(size_t) i], expected, 1e-12) << "centre " << c.centre << " index " << i;
        }
    }
}

TEST (GatedFrame, PairedFramesEqualTwoSingleFrames)
{
    std::vector<float> x (20000);
    // The phase step grows from 0.01 to about 0.05 radians per sample, so two frames a hop apart
    // have different spectra and cannot be swapped unnoticed.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (0.01 * (double) i * (1.0 + 0.0001 * (double) i));
    const auto window = hannWindow (kFrameSize);
    const std::vector<double> cuts { 4000, 9000, 9100 };

    // One pair serves all centres, so anything left over from an earlier call would show as a
    // mismatch.
    FramePair pair;
    for (const double centre : { 0.0, 3900.0, 3999.5, 8950.0, 12345.25, 19990.0 })
    {
        framePairAt (x, centre, window, &cuts, pair);
        const auto first = frameAt (x, centre, window, kFrameSize, &cuts);
        const auto second = frameAt (x, centre + kHop, window, kFrameSize, &cuts);
        for (int k = 0; k < kHalfBins; ++k)
        {
            ASSERT_LT (std::abs (pair.first[(size_t) k] - first[(size_t) k]), 1e-9)
                << "centre " << centre << " bin " << k;
            ASSERT_LT (std::abs (pair.second[(size_t) k] - second[(size_t) k]), 1e-9)
                << "centre " << centre << " bin " << k;
        }
    }
}
