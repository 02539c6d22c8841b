/*
 * Checks the mapping between a row's own units and 0..1, logarithmic or linear by the row's flag,
 * and the spread figures taken over a list of such positions.
 */
#include "synthesis/RowScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (RowScale, LogRowsMoveByRatioAndLinearRowsByDistance)
{
    const drum::ParamSpec logRow { "pitch", 30.0f, 2000.0f, true, 110.0f };
    const drum::ParamSpec linearRow { "drop", 0.0f, 48.0f, false, 0.0f };
    const drum::ParamSpec logFromZero { "x", 0.0f, 1.0f, true, 0.5f };

    EXPECT_FLOAT_EQ (drum::rowNormalise (logRow, 30.0f), 0.0f);
    EXPECT_FLOAT_EQ (drum::rowNormalise (logRow, 2000.0f), 1.0f);
    // The middle of a logarithmic row is the geometric mean, sqrt(30 x 2000) or about 244.9, not
    // 1015. On the linear row 12 of 48 is simply 0.25.
    EXPECT_NEAR (drum::rowNormalise (logRow, std::sqrt (30.0f * 2000.0f)), 0.5f, 1e-6f);
    EXPECT_NEAR (drum::rowDenormalise (logRow, 0.5f), std::sqrt (30.0f * 2000.0f), 1e-3f);
    EXPECT_FLOAT_EQ (drum::rowNormalise (linearRow, 12.0f), 0.25f);
    EXPECT_FLOAT_EQ (drum::rowDenormalise (linearRow, 0.75f), 36.0f);

    // Values outside the range are clamped before they are placed.
    EXPECT_FLOAT_EQ (drum::rowNormalise (logRow, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ (drum::rowNormalise (linearRow, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ (drum::rowClamp (linearRow, -3.0f), 0.0f);

    // A logarithmic range from 0 counts from 0.000001 and stays finite at 0.
    EXPECT_FLOAT_EQ (drum::rowNormalise (logFromZero, 0.0f), 0.0f);
    EXPECT_NEAR (drum::rowDenormalise (logFromZero, 0.0f), 0.000001f, 1e-12f);
}

TEST (RowScale, SpreadIsThePopulationDeviationWithItsExtremes)
{
    // With no values the extremes come back crossed, low 1 above high 0, so a caller can tell an
    // empty list from a single value.
    const auto none = drum::spreadOf ({});
    EXPECT_EQ (none.spread, 0.0);
    EXPECT_EQ (none.low, 1.0);
    EXPECT_EQ (none.high, 0.0);

    const auto one = drum::spreadOf ({ 0.3f });
    EXPECT_EQ (one.spread, 0.0);
    EXPECT_FLOAT_EQ (static_cast<float> (one.low), 0.3f);
    EXPECT_FLOAT_EQ (static_cast<float> (one.high), 0.3f);

    // The mean is 0.5 and each value lies 0.5 from it, so the variance is 4 x 0.25 / 4 = 0.25 and
    // its root 0.5. Dividing by 3 would give about 0.577.
    const auto four = drum::spreadOf ({ 0.0f, 1.0f, 0.0f, 1.0f }); // divided by 4, not 3
    EXPECT_DOUBLE_EQ (four.spread, 0.5);
    EXPECT_EQ (four.low, 0.0);
    EXPECT_EQ (four.high, 1.0);
}
} // namespace
