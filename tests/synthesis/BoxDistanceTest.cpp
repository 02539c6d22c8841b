#include "synthesis/BoxDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Four features: three with the wide margin (a third of the width), one with the narrow one (a sixth).
drum::Style smallBox()
{
    drum::Style style;
    style.kind = 1;
    style.lo = { 0.0, 0.0, 10.0, 0.0 };
    style.hi = { 3.0, 6.0, 10.0, 6.0 };
    return style;
}

TEST (BoxDistance, CountsOutsideTheWidenedBoxInBoxWidths)
{
    struct Case
    {
        drum::Features features;
        double distance;
    };
    const Case cases[] = {
        { { 1.0, 3.0, 10.0, 3.0 }, 0.0 },                           // inside
        { { -1.0, 8.0, 10.0, -1.0 }, 0.0 },                         // exactly at each widened edge
        { { -2.0, 0.0, 10.0, 3.0 }, 1.0 / 3.0 },                    // 1 below lo - margin, width 3
        { { 1.0, 14.0, 10.0, 3.0 }, 1.0 },                          // 6 above hi + margin, width 6
        { { 1.0, 3.0, 10.0, 8.0 }, 1.0 / 6.0 },                     // narrow margin: 1 above 7, width 6
        { { 1.0, 3.0, 10.0, -4.0 }, 0.5 },                          // 3 below -1, width 6
        { { -2.0, 14.0, 10.0, 8.0 }, 1.0 / 3.0 + 1.0 + 1.0 / 6.0 }, // distances add up
    };
    const auto style = smallBox();
    for (const auto& c : cases)
        EXPECT_NEAR (drum::outsideBox (style, c.features), c.distance, 1e-12)
            << c.features[0] << " " << c.features[1] << " " << c.features[3];
}

TEST (BoxDistance, EqualCornersUseTheNarrowestWidth)
{
    const auto style = smallBox(); // feature 2 has lo = hi = 10: width 0.001, margin a third of it
    const double margin = 0.001 / 3.0;
    EXPECT_EQ (drum::outsideBox (style, { 1.0, 3.0, 10.0003, 3.0 }), 0.0);
    EXPECT_EQ (drum::outsideBox (style, { 1.0, 3.0, 9.9997, 3.0 }), 0.0);
    EXPECT_NEAR (drum::outsideBox (style, { 1.0, 3.0, 10.002 + margin, 3.0 }), 2.0, 1e-9);
    EXPECT_NEAR (drum::outsideBox (style, { 1.0, 3.0, 9.999 - margin, 3.0 }), 1.0, 1e-9);
}

TEST (BoxDistance, MismatchedFeatureCountsScoreOneBillion)
{
    const auto style = smallBox();
    EXPECT_EQ (drum::outsideBox (style, {}), 1e9);
    EXPECT_EQ (drum::outsideBox (style, drum::Features (11, 0.0)), 1e9);
    EXPECT_EQ (drum::outsideBox (style, drum::Features (5, 0.0)), 1e9);

    const drum::Style empty;
    EXPECT_EQ (drum::outsideBox (empty, {}), 0.0);
    EXPECT_EQ (drum::outsideBox (empty, drum::Features (17, 0.0)), 1e9);

    // A feature that is not a number never passes for one inside the box.
    EXPECT_EQ (drum::outsideBox (style, { 1.0, std::nan (""), 10.0, 3.0 }), 1e9);

    // A box whose corners differ in length cannot score anything.
    auto broken = smallBox();
    broken.hi.pop_back();
    EXPECT_EQ (drum::outsideBox (broken, { 1.0, 3.0, 10.0, 3.0 }), 1e9);
}
} // namespace
