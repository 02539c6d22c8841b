/*
 * Checks that the four-lane sine returns the same bits as the two-lane sine. Angles go four at a
 * time through sinesOfFour, and the result is compared with two calls of the pair version on the
 * same inputs. The scalar sine takes no part here. On a processor without the wide lanes the test
 * skips itself before any wide code runs.
 */
#include "synthesis/DrumMathLanes.h"
#include "synthesis/DrumMathLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Takes its lanes through memory, so the caller handles plain arrays and only this function
// touches a four-wide value. Call it only once simd::wideLanes() has said yes.
KELVO_WIDE_TARGET void sinesOfFour (const double* angles, double* sines)
{
    simd::store (sines, drum::math::sineLanes (simd::load<simd::Double4> (angles)));
}

TEST (DrumMath, SineQuadGivesTheSameBitsAsSinePairInEveryLane)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "this processor has no AVX2";

    // Each lane on its own angle, so a lane that took another's quarter, sign or fallback shows.
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> angle (-4.0e5, 4.0e5), small (-8.0, 8.0);
    std::vector<double> angles { 0.0,
                                 -0.0,
                                 1.5707963267948966,
                                 -1.5707963267948966,
                                 3.141592653589793,
                                 4.71238898038469,
                                 999999.0,
                                 1.0e6,
                                 -1.0e6,
                                 3.0e7,
                                 -2.0e9,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity() };
    for (int i = 0; i < 100000; ++i)
        angles.push_back (i % 2 == 0 ? angle (random) : small (random));

    // memcmp tells 0.0 from -0.0, which == would not; two NaNs count as equal whatever their bits.
    const auto sameBits = [] (double a, double b)
    { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };
    for (size_t i = 0; i < angles.size(); ++i)
    {
        alignas (32) double in[4], quad[4];
        // Lane 0 walks every angle in turn while the others stride by 3, 5 and 7: i = 1 picks
        // entries 1, 8, 15 and 22.
        for (size_t lane = 0; lane < 4; ++lane)
            in[lane] = angles[(i * (2 * lane + 1) + lane * 5) % angles.size()];
        sinesOfFour (in, quad);
        for (size_t lane = 0; lane < 4; lane += 2)
        {
            const auto pair = drum::math::sineLanes (drum::math::Double2 { in[lane], in[lane + 1] });
            ASSERT_TRUE (sameBits (quad[lane], pair[0])) << in[lane];
            ASSERT_TRUE (sameBits (quad[lane + 1], pair[1])) << in[lane + 1];
        }
    }
}
} // namespace
