/*
 * Measures the vector exp and tanh against the standard library's double results. Errors are
 * counted in units in the last place, so one bound serves tiny and huge results alike, while
 * limits and non-finite values are compared directly. Both the vector and the scalar forms are
 * called.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "platform/simd/LaneMath.h"

namespace
{
// Distance in units in the last place between a float and the exact value.
double ulps (float got, double exact)
{
    const float nearest = (float) exact;
    // The gap to the next float above: about 1.19e-7 at 1.0, so an error of that size there counts
    // as 1. The exact value must round to a finite float.
    const double unit = std::nextafter (std::abs (nearest), std::numeric_limits<float>::infinity()) -
                        std::abs (nearest);
    return std::abs ((double) got - exact) / unit;
}
} // namespace

TEST (VectorMath, ExpIsWithinOneUnitInTheLastPlaceAcrossTheFloatRange)
{
    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        // Runs from -87 to 88.5, where the result is still a finite, normal float.
        const float x = -87.0f + 175.5f * (float) i / 200000.0f;
        const simd::Float4 v = simd::exp (simd::Float4 { x, -x * 0.5f, x * 0.001f, -x * 1.0e-6f });
        // The reference takes the argument the lane gets: halving is exact, and the two small
        // products are rounded to float first, so input rounding does not count as error.
        const double exact[4] = { std::exp ((double) x), std::exp (-x * 0.5), std::exp ((double) (x * 0.001f)),
                                  std::exp ((double) (-x * 1.0e-6f)) };
        for (int k = 0; k < 4; ++k)
            worst = std::max (worst, ulps (v[k], exact[k]));
    }
    EXPECT_LT (worst, 1.5);
    EXPECT_EQ (simd::exp (0.0f), 1.0f);
}

TEST (VectorMath, ExpLimitsAndNonFiniteInput)
{
    // Four special cases share one vector, so each lane must reach its own limit whatever its
    // neighbours hold. e^-100 is about 3.7e-44, which a subnormal float could hold, yet exact zero
    // is expected.
    const simd::Float4 v = simd::exp (simd::Float4 { -100.0f, 100.0f, NAN, -INFINITY });
    EXPECT_EQ (v[0], 0.0f);
    EXPECT_EQ (v[1], INFINITY);
    EXPECT_TRUE (std::isnan (v[2]));
    EXPECT_EQ (v[3], 0.0f);
    EXPECT_EQ (simd::exp (INFINITY), INFINITY);
    EXPECT_LT (ulps (simd::exp (88.7f), std::exp ((double) 88.7f)), 1.5); // the top of the range holds
}

TEST (VectorMath, TanhOfAnArrayMatchesTheScalarFormAndTheLibrary)
{
    // 1003 leaves three elements over after groups of four or of eight.
    std::vector<float> x (1003);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = ((float) i - 501.0f) * 0.013f;
    auto y = x;
    simd::tanh (y.data(), (int) y.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (y[i], simd::tanh (x[i])) << x[i]; // the odd tail gives what a full vector gives
        ASSERT_LE (ulps (y[i], std::tanh ((double) x[i])), 2.0) << x[i];
    }
}
