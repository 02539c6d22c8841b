#include "synthesis/DrumMath.h"
#include "synthesis/FMOperators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
uint64_t bitsOf (double x)
{
    uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// The stereo drive shapes both channels at once; each lane must be the scalar shaper's value to the
// bit, signed zeros included, on either side of the point where the rational function hands over and
// when only one lane lies near 0.
TEST (FMOperators, PairTanhGivesTheScalarTanhInEachLane)
{
    const double below = std::nextafter (drum::math::detail::kTanhSplit, 0.0);
    const double values[] = { 0.0, -0.0, 1e-300, -1e-9, 0.1, -0.3, below, -below, drum::math::detail::kTanhSplit, 0.7, -2.5,
                              30.0, -800.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    for (const double left : values)
        for (const double right : values)
        {
            const auto y = drum::fmdetail::pairTanh (drum::fmdetail::pairOf (left, right));
            EXPECT_EQ (bitsOf (y[0]), bitsOf (drum::math::tanh (left))) << left << " beside " << right;
            EXPECT_EQ (bitsOf (y[1]), bitsOf (drum::math::tanh (right))) << right << " beside " << left;
        }
}
} // namespace
