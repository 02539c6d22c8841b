/*
 * Holds the drum maths to a reference it can be measured against. Sine and tanh may stray a few
 * units in the last place from the standard library, and the two-lane sine must equal the scalar
 * one bit for bit. The decay walkers, which step from sample to sample, are compared with the
 * closed formula over 120000 samples at 48 kHz. Rounding must agree with std::round exactly,
 * signed zero included.
 */
#include "synthesis/DrumMath.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/SynthBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Distance in units in the last place between two doubles of the same sign.
int64_t ulpsApart (double a, double b)
{
    int64_t x = 0, y = 0;
    std::memcpy (&x, &a, sizeof (a));
    std::memcpy (&y, &b, sizeof (b));
    // Negative doubles read as integers run backwards, so they are mirrored to make one ascending
    // line through zero. The bits of -0.0 are the int64 minimum, which maps to 0, so 0.0 and -0.0
    // are no distance apart.
    if (x < 0)
        x = std::numeric_limits<int64_t>::min() - x;
    if (y < 0)
        y = std::numeric_limits<int64_t>::min() - y;
    return x > y ? x - y : y - x;
}

TEST (DrumMath, SineStaysWithinTwoUnitsInTheLastPlaceOfTheLibrary)
{
    struct Range
    {
        double lo, hi;
    };
    // Phases of the drum models: small angles, a few turns, and the largest a 16 kHz mode reaches in 2.5 s.
    const Range ranges[] = { { -1e-6, 1e-6 }, { -7.0, 7.0 }, { -1000.0, 1000.0 }, { 0.0, 3.0e5 } };
    // A fixed seed draws the same angles on each run, so a failure can be repeated.
    std::mt19937_64 random (7);
    for (const auto& r : ranges)
    {
        std::uniform_real_distribution<double> angle (r.lo, r.hi);
        for (int i = 0; i < 200000; ++i)
        {
            const double x = angle (random);
            ASSERT_LE (ulpsApart (drum::math::sine (x), std::sin (x)), 2) << x;
        }
    }
    // Near pi the true sine of the double is about 1.2e-16, so two units there is a far tighter
    // demand than a small absolute error: it shows whether the reduction of the angle keeps enough
    // digits.
    for (const double x : { 0.0, -0.0, 1.5707963267948966, 3.141592653589793, 1.0e7, -2.0e9 })
        EXPECT_LE (ulpsApart (drum::math::sine (x), std::sin (x)), 2) << x;
    EXPECT_TRUE (std::isnan (drum::math::sine (std::numeric_limits<double>::quiet_NaN())));
}

TEST (DrumMath, SinePairGivesTheSameBitsAsSineInBothLanes)
{
    // Each lane on its own angle, so a lane that took the other's quarter, sign or fallback shows.
    std::mt19937_64 random (5);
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
                                 std::numeric_limits<double>::infinity() };
    for (int i = 0; i < 100000; ++i)
        angles.push_back (i % 2 == 0 ? angle (random) : small (random));

    const auto sameBits = [] (double a, double b)
    { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };
    for (size_t i = 0; i < angles.size(); ++i)
    {
        // The stride of 7 shares no factor with the 100013 angles, so b also meets each of them
        // once, beside a different neighbour: i = 0 pairs entry 0 with entry 3, i = 1 pairs 1 with
        // 10.
        const double a = angles[i], b = angles[(i * 7 + 3) % angles.size()];
        const auto pair = drum::math::sineLanes (drum::math::Double2 { a, b });
        ASSERT_TRUE (sameBits (pair[0], drum::math::sine (a))) << a;
        ASSERT_TRUE (sameBits (pair[1], drum::math::sine (b))) << b;
    }
}

TEST (DrumMath, TanhStaysWithinFourUnitsInTheLastPlaceOfTheLibrary)
{
    std::mt19937_64 random (11);
    // Drawing the exponent spreads the magnitudes evenly over the decades from 1e-9 to about 40; a
    // plain uniform draw would hardly ever reach the small ones.
    std::uniform_real_distribution<double> exponent (-9.0, 1.6), sign (-1.0, 1.0);
    for (int i = 0; i < 400000; ++i)
    {
        const double x = (sign (random) < 0.0 ? -1.0 : 1.0) * std::pow (10.0, exponent (random));
        ASSERT_LE (ulpsApart (drum::math::tanh (x), std::tanh (x)), 4) << x;
    }
    for (const double x : { 0.0, 0.55, -0.55, 19.0, 30.0, -400.0, 1e300 })
        EXPECT_LE (ulpsApart (drum::math::tanh (x), std::tanh (x)), 4) << x;
}

TEST (DrumDecay, FollowsTheExponentialToWithinRoundingOverAWholeRender)
{
    struct Case
    {
        double tau, start;
    };
    for (const auto& c : { Case { 0.0001, 0.0 }, Case { 0.0035, 0.0 }, Case { 0.29, 0.0 }, Case { 0.001, 0.0123456 } })
    {
        drum::blocks::Decay decay (c.tau, c.start);
        // The first sample at or after the start: 0.0123456 s is 592.59 samples, so the walk
        // begins at 593. An earlier sample would have a positive exponent.
        const auto first = static_cast<size_t> (std::ceil (c.start * 48000.0));
        for (size_t n = first; n < 120000; ++n)
        {
            const double exponent = -(static_cast<double> (n) / 48000.0 - c.start) / c.tau;
            const double exact = std::exp (exponent);
            const double walked = decay.at (n);
            // The exponential itself moves by the rounding of its argument, which grows with it.
            const double rounding = exact * (1e-14 + std::abs (exponent) * 4e-16);
            // The first sample and each multiple of 32 must equal std::exp to the bit, which keeps
            // the rounding of the steps between them from piling up. Below 1e-300 the stepped
            // values are not compared, as doubles soon lose their relative precision there.
            if (n % 32 == 0 || n == first)
                ASSERT_EQ (walked, exact) << n << ": recomputed exactly";
            else if (exact > 1e-300)
                ASSERT_NEAR (walked, exact, rounding) << c.tau << " at " << n;
        }
    }

    drum::blocks::Decay jumping (0.01);
    jumping.at (0);
    jumping.at (1);
    // 1000 is no multiple of 32, so an exact match here can only come from the walker noticing
    // that the index did not follow on from 1.
    EXPECT_EQ (jumping.at (1000), std::exp (-(1000 / 48000.0) / 0.01)) << "a jump recomputes";
}
} // namespace

namespace
{
TEST (DrumShapedWalk, FollowsTheShapedDecayToWithinRoundingOverAWholeRender)
{
    struct Case
    {
        double decayMs, shape, start;
    };
    const Case cases[] = {
        { 100.0, 0.5, 0.0 }, { 15.0, 0.0, 0.0 }, { 2000.0, 1.0, 0.0 }, { 60.0, 0.35, 0.0213 }, { 5.0, 1.0, 0.0 }
    };
    for (const auto& c : cases)
    {
        const drum::blocks::ShapedDecay shape (c.decayMs, c.shape, 0.00001);
        drum::blocks::ShapedWalk walk (shape, c.start);
        const auto first = static_cast<size_t> (std::ceil (c.start * 48000.0));
        for (size_t n = first; n < 120000; ++n)
        {
            const double t = static_cast<double> (n) / 48000.0;
            const double exact = shape.at (t - c.start);
            // The walk takes both the sample index and its time, and the two must describe the
            // same moment; the start is subtracted inside the walk, but by the caller for
            // shape.at.
            const double walked = walk.at (n, t);
            // The tolerance is relative, which means nothing once the decay has all but vanished;
            // there the walk only has to stay tiny too.
            if (exact > 1e-250)
                ASSERT_NEAR (walked, exact, exact * 1e-12) << c.decayMs << " ms, shape " << c.shape << ", sample " << n;
            else
                ASSERT_LE (walked, 1e-240) << c.decayMs << " ms, shape " << c.shape << ", sample " << n;
        }
    }
}

TEST (DrumShapes, RoundingHalfAwayFromZeroMatchesTheLibrary)
{
    // 0.49999999999999994 is the last double below one half: adding 0.5 gives 1.0 after rounding,
    // so a plain floor (x + 0.5) would answer 1 instead of 0. 4503599627370495.5 is the largest
    // double that still has a fraction.
    const double cases[] = { 0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.49999999999999994,
                             -0.49999999999999994,
                             1e15 + 0.5,
                             4503599627370495.5,
                             4503599627370496.0,
                             1e300,
                             -7.25,
                             123.5000001 };
    for (const double x : cases)
    {
        EXPECT_EQ (drum::blocks::roundHalfAway (x), std::round (x)) << x;
        // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared apart.
        EXPECT_EQ (std::signbit (drum::blocks::roundHalfAway (x)), std::signbit (std::round (x))) << x;
    }
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> value (-5000.0, 5000.0);
    for (int i = 0; i < 200000; ++i)
    {
        // Every third value is an exact multiple of a quarter, which includes true halves; the
        // rest are nudged by up to 5e-6 to fall just beside one.
        const double x = std::round (value (random) * 4.0) / 4.0 + (i % 3 == 0 ? 0.0 : value (random) * 1e-9);
        ASSERT_EQ (drum::blocks::roundHalfAway (x), std::round (x)) << x;
    }
    EXPECT_TRUE (std::isnan (drum::blocks::roundHalfAway (std::numeric_limits<double>::quiet_NaN())));
}
} // namespace
