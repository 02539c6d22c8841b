#include "synthesis/DrumMath.h"

#include "support/DoubleBits.h"
#include "synthesis/FMOperators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The stereo drive shapes both channels at once; each lane must be the scalar shaper's value to the
// bit, signed zeros included, on either side of the point where the rational function hands over and
// when only one lane lies near 0.
TEST (FMOperators, PairTanhGivesTheScalarTanhInEachLane)
{
    const double below = std::nextafter (drum::math::detail::kTanhSplit, 0.0);
    const double values[] = { 0.0,
                              -0.0,
                              1e-300,
                              -1e-9,
                              0.1,
                              -0.3,
                              below,
                              -below,
                              drum::math::detail::kTanhSplit,
                              0.7,
                              -2.5,
                              30.0,
                              -800.0,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() };
    for (const double left : values)
        for (const double right : values)
        {
            const auto y = drum::fmdetail::pairTanh (drum::math::Double2 { left, right });
            EXPECT_EQ (kelvotest::bitsOf (y[0]), kelvotest::bitsOf (drum::math::tanh (left)))
                << left << " beside " << right;
            EXPECT_EQ (kelvotest::bitsOf (y[1]), kelvotest::bitsOf (drum::math::tanh (right)))
                << right << " beside " << left;
        }
}

// Operator 4's feedback chain finds its table row from the nearest whole number and picks the floor's
// step afterwards; it must give tableSin's value to the bit, one core or two, on both sides of every
// kind of table step: whole steps, just above and below them, the wrap at step 0 from either side and
// the end of the turn.
TEST (FMOperators, FeedbackChainSineGivesTheTableSineToTheBit)
{
    using drum::fmdetail::kTableStepsPerRadian;
    const auto& steps = drum::fmdetail::sineSteps();
    std::vector<double> angles;
    for (const double position :
         { 0.0,    0.5,    1.0,    1.5,    2047.5, 2048.0, 4094.5, 4095.0,  4095.4,   4095.5,
           4095.6, 4096.0, 4096.5, 8191.9, -0.5,   -1.0,   -1.5,   -4095.5, 12345.25, 1.0e6 + 0.5 })
        for (const double nudge : { -1e-9, 0.0, 1e-9 })
        {
            angles.push_back ((position + nudge) / kTableStepsPerRadian);
            angles.push_back (std::nextafter ((position + nudge) / kTableStepsPerRadian, 1.0e9));
            angles.push_back (std::nextafter ((position + nudge) / kTableStepsPerRadian, -1.0e9));
        }
    for (int i = 0; i < 2000; ++i)
        angles.push_back (-7.0 + 0.0071 * i);

    for (size_t i = 0; i < angles.size(); ++i)
    {
        const double x = angles[i], other = angles[(i * 7 + 3) % angles.size()];
        const double expected = drum::fmdetail::tableSin<false> (steps, x);
        EXPECT_EQ (kelvotest::bitsOf (drum::fmdetail::chainSin (steps, x)), kelvotest::bitsOf (expected)) << x;
        const auto pair = drum::fmdetail::chainSin (steps, drum::math::Double2 { x, other });
        EXPECT_EQ (kelvotest::bitsOf (pair[0]), kelvotest::bitsOf (expected)) << x << " beside " << other;
        EXPECT_EQ (kelvotest::bitsOf (pair[1]), kelvotest::bitsOf (drum::fmdetail::tableSin<false> (steps, other)))
            << other << " beside " << x;
        const auto lanes = drum::fmdetail::lanesSin (steps, drum::math::Double2 { x, other });
        EXPECT_EQ (kelvotest::bitsOf (lanes[0]), kelvotest::bitsOf (expected)) << x << " beside " << other;
    }
}
} // namespace
