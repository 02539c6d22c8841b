/*
 * Rounds 27 chosen doubles in all 729 ordered pairs and holds both lanes of roundHalfAwayPair to
 * the bits that roundHalfAway gives for the same value alone. Every value thus passes through both
 * lanes beside every other, so a lane that disturbs its neighbour shows up.
 */
#include "synthesis/RoundPair.h"
#include "synthesis/SynthBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST (RoundPair, EachLaneRoundsAsTheSingleRoundingDoes)
{
    // Ties both ways and on both sides of zero, signed zeros, the largest values still rounded, whole
    // values from 2^52 on, infinities and not-a-number, each paired with a neighbour of another kind.
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 to it gives exactly 1.0, so
    // rounding by "add a half and floor" would return 1 instead of 0.
    const double values[] = { 0.0,
                              -0.0,
                              0.5,
                              -0.5,
                              1.5,
                              -1.5,
                              2.5,
                              -2.5,
                              0.49999999999999994,
                              -0.49999999999999994,
                              1.4999999,
                              3.7,
                              -3.7,
                              4503599627370495.5,
                              -4503599627370495.5,
                              4503599627370496.0,
                              4503599627370497.0,
                              -6755399441055745.0,
                              1e300,
                              -1e300,
                              inf,
                              -inf,
                              std::numeric_limits<double>::quiet_NaN(),
                              12345.5,
                              -12345.5,
                              1e-310,
                              -1e-310 };
    for (const double a : values)
        for (const double b : values)
        {
            const drum::math::Double2 r = drum::math::roundHalfAwayPair (drum::math::Double2 { a, b });
            const double expected[2] = { drum::blocks::roundHalfAway (a), drum::blocks::roundHalfAway (b) };
            const double got[2] = { r[0], r[1] };
            // Bytes are compared because == would call 0.0 and -0.0 equal and would reject a
            // not-a-number that matches itself.
            EXPECT_EQ (0, std::memcmp (expected, got, sizeof got))
                << a << " " << b << " gave " << got[0] << " " << got[1];
        }
}
