/*
 * Checks that filters run side by side in SIMD lanes match, to the last bit, the same filters run
 * one by one. The first test sends equal inputs through four scalar filters, two two-lane sections
 * and one four-lane section joined from two pairs, then unpacks the sections and compares the
 * filter states too. The second covers a default-constructed section.
 */
#include "synthesis/Biquad.h"
#include "synthesis/BiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
using drum::Biquad;
using drum::BiquadShape;
using drum::BiquadSection;
using simd::Double2;
using simd::Double4;

// Four unlike filters with states left by a few samples of their own, so a lane that took another's
// coefficients or state shows at once.
std::vector<Biquad> unlikeFilters()
{
    const struct
    {
        BiquadShape shape;
        double hz, divisor;
    } designs[] = { { BiquadShape::lowPass, 900.0, 1.4142 },
                    { BiquadShape::highPass, 40.0, 0.9 },
                    { BiquadShape::bandPass, 3100.0, 16.0 },
                    { BiquadShape::bandPass, 11000.0, 2.5 } };
    std::vector<Biquad> filters;
    for (const auto& d : designs)
    {
        Biquad f;
        drum::designBiquad (f, d.shape, d.hz, d.divisor, 48000.0);
        for (int i = 0; i < 5; ++i)
            f.process (std::sin (0.3 * (i + 1) * d.hz));
        filters.push_back (f);
    }
    return filters;
}

// Each lane gets its own sine frequency, so mixed-up inputs show, and every seventh sample is
// lifted by 0.5. Lane 2 at sample 7 gets sin(0.357) + 0.5, about 0.85.
double input (int i, int lane) { return std::sin (0.017 * i * (lane + 1)) + (i % 7 == 0 ? 0.5 : 0.0); }

TEST (BiquadSection, LanesSideBySideGiveEachFilterAloneToTheBitAndHandTheirStatesBack)
{
    // Each variant needs its own set, because processing advances the state; the sets start equal,
    // as unlikeFilters() builds them the same way each time.
    auto alone = unlikeFilters();
    auto paired = unlikeFilters();
    auto low = BiquadSection<Double2>::of (paired[0], paired[1]);
    auto high = BiquadSection<Double2>::of (paired[2], paired[3]);
    auto quadFilters = unlikeFilters();
    auto quad = BiquadSection<Double4>::of (BiquadSection<Double2>::of (quadFilters[0], quadFilters[1]),
                                            BiquadSection<Double2>::of (quadFilters[2], quadFilters[3]));

    double peak = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        const Double2 lowOut = low.process (Double2 { input (i, 0), input (i, 1) });
        const Double2 highOut = high.process (Double2 { input (i, 2), input (i, 3) });
        const Double4 quadOut = quad.process (Double4 { input (i, 0), input (i, 1), input (i, 2), input (i, 3) });
        const double pairs[4] = { lowOut[0], lowOut[1], highOut[0], highOut[1] };
        for (int lane = 0; lane < 4; ++lane)
        {
            // The scalar filter runs once per sample and its result serves both comparisons; a
            // second call would move it ahead of the sections.
            const double expected = alone[(size_t) lane].process (input (i, lane));
            ASSERT_EQ (pairs[lane], expected) << "pair, lane " << lane << ", sample " << i;
            ASSERT_EQ (quadOut[lane], expected) << "quad, lane " << lane << ", sample " << i;
            peak = std::max (peak, std::abs (expected));
        }
    }
    EXPECT_GT (peak, 0.1) << "the filters must pass something for the comparison to mean anything";

    low.keep (paired[0], paired[1]);
    high.keep (paired[2], paired[3]);
    // The four-lane state comes back in two steps, the reverse of how it was joined: first into
    // two pairs, then into single filters. Swapping the pairs would put the state of lanes 0 and 1
    // into filters 2 and 3.
    BiquadSection<Double2> quadLow, quadHigh;
    quad.keep (quadLow, quadHigh);
    quadLow.keep (quadFilters[0], quadFilters[1]);
    quadHigh.keep (quadFilters[2], quadFilters[3]);
    for (size_t lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ (paired[lane].z1, alone[lane].z1) << lane;
        EXPECT_EQ (paired[lane].z2, alone[lane].z2) << lane;
        EXPECT_EQ (quadFilters[lane].z1, alone[lane].z1) << lane;
        EXPECT_EQ (quadFilters[lane].z2, alone[lane].z2) << lane;
    }
}

TEST (BiquadSection, ADefaultSectionPassesItsInputThroughInEveryLane)
{
    // Both sections are kept across all the values, so anything one value left in their state
    // would disturb the next.
    BiquadSection<double> one;
    BiquadSection<Double4> four;
    for (const double x : { 0.25, -1.0, 3.5, -0.0 })
    {
        EXPECT_EQ (one.process (x), x);
        const Double4 y = four.process (Double4 { x, -x, 2.0 * x, 0.5 });
        EXPECT_EQ (y[0], x);
        EXPECT_EQ (y[1], -x);
        EXPECT_EQ (y[2], 2.0 * x);
        EXPECT_EQ (y[3], 0.5);
    }
}
} // namespace
