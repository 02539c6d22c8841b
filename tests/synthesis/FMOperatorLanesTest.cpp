#include "synthesis/FMOperatorLanes.h"

#include "support/DoubleBits.h"
#include "synthesis/FMTableSine.h"
#include "platform/simd/InstructionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// The checked lane form must give, in every lane, what the scalar advance() and tableSin<true>() give
// for that lane alone, also when only one lane of four is out of reach and the others are usual.
TEST (FMOperatorLanes, CheckedLanesGiveTheScalarStepAndSineInEveryLane)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan ("");
    const double twoPi = drum::fmdetail::kTwoPi;
    struct Case
    {
        double phase, increment;
    };
    const Case oddLanes[] = { { 0.5, 0.25 },       { twoPi - 1e-12, 0.1 }, { 3.0 * twoPi + 0.2, 0.1 },
                              { -0.5, 0.2 },       { 1.0, nan },           { inf, 0.1 },
                              { 1e300, 0.3 },      { 2.0 * twoPi, 0.0 },   { twoPi, 0.0 },
                              { 1.5 * twoPi, 3.0 } };
    const auto& steps = drum::fmdetail::sineSteps();
    for (const auto& odd : oddLanes)
        for (int lane = 0; lane < 4; ++lane)
        {
            drum::fmdetail::Double4 phase { 0.1, 1.2, 2.3, 6.0 }, increment { 0.2, 0.7, 3.1, 0.4 };
            phase[lane] = odd.phase;
            increment[lane] = odd.increment;
            const drum::fmdetail::Double4 stepped = drum::fmdetail::CheckedLanes::step (phase, increment);
            const drum::fmdetail::Double4 angle = phase * 1e7 -
                                                  increment; // some lanes far beyond the rounding shift's reach
            const drum::fmdetail::Double4 sine = drum::fmdetail::CheckedLanes::sine (steps, angle);
            for (int k = 0; k < 4; ++k)
            {
                double expected = phase[k];
                drum::fmdetail::advance (expected, increment[k]);
                EXPECT_EQ (kelvotest::bitsOf (stepped[k]), kelvotest::bitsOf (expected))
                    << odd.phase << " + " << odd.increment << ", lane " << k;
                EXPECT_EQ (kelvotest::bitsOf (sine[k]),
                           kelvotest::bitsOf (drum::fmdetail::tableSin<true> (steps, angle[k])))
                    << angle[k] << ", lane " << k;
            }
        }
}

#if KELVO_FM_WIDE_OPERATORS

// Angles on both sides of every kind of table step: whole steps, just above and below them, the wrap
// at step 0 from either side, the end of the turn, negative angles and far turns.
std::vector<double> stepAngles()
{
    using drum::fmdetail::kTableStepsPerRadian;
    std::vector<double> angles;
    for (const double position : { 0.0,    0.5,     1.0,      1.5,         2047.5,        2048.0,        4094.5, 4095.0,
                                   4095.4, 4095.5,  4095.6,   4096.0,      4096.5,        8191.9,        -0.5,   -1.0,
                                   -1.5,   -4095.5, 12345.25, 1.0e6 + 0.5, 6.5e14 + 0.25, -6.5e14 - 0.75 })
        for (const double nudge : { -1e-9, 0.0, 1e-9 })
        {
            angles.push_back ((position + nudge) / kTableStepsPerRadian);
            angles.push_back (std::nextafter ((position + nudge) / kTableStepsPerRadian, 1.0e15));
            angles.push_back (std::nextafter ((position + nudge) / kTableStepsPerRadian, -1.0e15));
        }
    angles.push_back (0.0);
    angles.push_back (-0.0);
    for (int i = 0; i < 2000; ++i)
        angles.push_back (-7.0 + 0.0071 * i);
    return angles;
}

// The AVX2 sines over four angles at a time: lanes 0 to 3 of the four-lane form, then the same angles
// two at a time and one at a time.
KELVO_WIDE_TARGET __attribute__ ((noinline)) void floorSines (const double* x, double* four, double* two,
                                                              double* one) noexcept
{
    const auto& steps = drum::fmdetail::sineSteps();
    drum::math::Double4 quad;
    std::memcpy (&quad, x, sizeof (quad));
    const drum::math::Double4 y = drum::fmdetail::floorSin (steps, quad);
    std::memcpy (four, &y, sizeof (y));
    for (int half = 0; half < 2; ++half)
    {
        const drum::fmdetail::Double2 pair { x[2 * half], x[2 * half + 1] };
        const drum::fmdetail::Double2 z = drum::fmdetail::floorSin (steps, pair);
        two[2 * half] = z[0];
        two[2 * half + 1] = z[1];
    }
    for (int lane = 0; lane < 4; ++lane)
        one[lane] = drum::fmdetail::floorSin (steps, x[lane]);
}

// The carriers and feedback chains of the AVX2 cores find their table row by rounding down in one
// instruction; each lane, and a single angle, must give tableSin's value to the bit wherever the angle
// lies within reach.
TEST (FMOperatorsQuad, FloorSineGivesTheTableSineToTheBit)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "no AVX2 on this processor";
    const auto& steps = drum::fmdetail::sineSteps();
    const auto angles = stepAngles();
    for (size_t i = 0; i < angles.size(); ++i)
    {
        const double x[4] = { angles[i], angles[(i * 7 + 3) % angles.size()], angles[(i * 13 + 5) % angles.size()],
                              angles[(i + 1) % angles.size()] };
        double four[4], two[4], one[4];
        floorSines (x, four, two, one);
        for (int lane = 0; lane < 4; ++lane)
        {
            const double expected = drum::fmdetail::tableSin<false> (steps, x[lane]);
            EXPECT_EQ (kelvotest::bitsOf (four[lane]), kelvotest::bitsOf (expected))
                << x[lane] << " in lane " << lane << " of four";
            EXPECT_EQ (kelvotest::bitsOf (two[lane]), kelvotest::bitsOf (expected))
                << x[lane] << " in lane " << lane % 2 << " of two";
            EXPECT_EQ (kelvotest::bitsOf (one[lane]), kelvotest::bitsOf (expected)) << x[lane] << " alone";
        }
    }
}
#endif
} // namespace
