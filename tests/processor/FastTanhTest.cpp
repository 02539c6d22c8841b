/*
 * Compares fastTanh with the standard library's double-precision tanh over a dense sweep, then
 * checks limits, NaN and signed zero separately.
 */
#include <gtest/gtest.h>
#include <limits>
#include "processor/FastTanh.h"

TEST (FastTanh, MatchesTanhWithinTwoUnitsInTheLastPlace)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    for (double x = -12.0; x <= 12.0; x += 1.0e-4)
    {
        const float f = (float) x;
        // Uses the rounded input, so rounding x isn't counted as an error.
        const double exact = std::tanh ((double) f);
        const double error = std::abs (fastTanh (f) - exact) / std::max (std::abs (exact), 1.0e-30);
        if (error > worst)
            worst = error, worstAt = f;
    }
    // Two float epsilons are about 2.38e-7.
    EXPECT_LT (worst, 2.4e-7) << "at " << worstAt;
}

TEST (FastTanh, LimitsAndNonFiniteInputBehaveAsTanh)
{
    struct Case
    {
        float x, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : { Case { 0.0f, 0.0f }, Case { 30.0f, 1.0f }, Case { -30.0f, -1.0f }, Case { inf, 1.0f },
                           Case { -inf, -1.0f }, Case { 1.0e-20f, 1.0e-20f } })
        EXPECT_EQ (fastTanh (c.x), c.expected) << c.x;
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    // Negative zero equals zero, so only the sign bit tells them apart.
    EXPECT_TRUE (std::signbit (fastTanh (-0.0f)));
}
