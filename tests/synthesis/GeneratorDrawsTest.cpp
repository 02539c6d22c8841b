/*
 * Compares draws made through GeneratorDraws with the same numbers worked out by hand from a
 * second std::mt19937 with the same seed. The exact tests finish by taking one more output from
 * both engines: if these agree, the class has consumed as many outputs as the reference, on which
 * the values of later draws depend. The final test has no reference and checks the mean and spread
 * of many normal draws.
 */
#include "synthesis/GeneratorDraws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
TEST (GeneratorDraws, UnitDrawIsTheCanonicalDoubleOfTwoOutputs)
{
    std::mt19937 ours (17), reference (17);
    drum::GeneratorDraws draw (ours);
    for (int i = 0; i < 1000; ++i)
    {
        // A double has 53 bits of precision and the engine yields 32 per output, so two outputs go
        // into one draw.
        const double expected = std::generate_canonical<double, 64> (reference);
        EXPECT_EQ (draw.unit(), expected) << "draw " << i;
    }
    EXPECT_EQ (ours(), reference());
}

// mask is the smallest run of one bits that covers b - a: the range 1000 to 9999 has offsets up to
// 8999, which need 14 bits, or 0x3fff.
struct IntegerCase
{
    int a, b;
    uint32_t mask;
};

TEST (GeneratorDraws, IntegerDrawRejectsMaskedOutputsOutsideTheRange)
{
    const IntegerCase cases[] = { { 0, 9, 0xf },          { 0, 10, 0xf },  { 1, 999999, 0xfffff },
                                  { 1000, 9999, 0x3fff }, { 0, 44, 0x3f }, { 0, 1, 0x1 } };
    for (const auto& c : cases)
    {
        std::mt19937 ours (99), reference (99);
        drum::GeneratorDraws draw (ours);
        for (int i = 0; i < 200; ++i)
        {
            const auto count = static_cast<uint32_t> (c.b - c.a + 1);
            uint32_t value = reference() & c.mask;
            // For 0 to 9 the mask yields 0 to 15, and 10 to 15 are drawn again. Folding them back
            // into the range would favour the low values.
            while (value >= count)
                value = reference() & c.mask;
            ASSERT_EQ (draw.integer (c.a, c.b), c.a + static_cast<int> (value)) << c.a << ".." << c.b;
        }
        EXPECT_EQ (ours(), reference()) << "outputs consumed for " << c.a << ".." << c.b;
    }
}

TEST (GeneratorDraws, SingleValueRangeConsumesNothing)
{
    std::mt19937 ours (5), reference (5);
    drum::GeneratorDraws draw (ours);
    EXPECT_EQ (draw.integer (7, 7), 7);
    EXPECT_EQ (ours(), reference());
}

TEST (GeneratorDraws, NormalDrawsComeInPolarPairs)
{
    std::mt19937 ours (2024), reference (2024);
    drum::GeneratorDraws draw (ours);
    // plain draws from the reference engine, so its unit draws count in the final comparison of
    // outputs.
    drum::GeneratorDraws plain (reference);

    double x, y, s;
    do
    {
        x = 2.0 * plain.unit() - 1.0;
        y = 2.0 * plain.unit() - 1.0;
        // The point must lie inside the unit circle, and not at its centre, where the logarithm
        // below has no finite value.
        s = x * x + y * y;
    } while (s > 1.0 || s == 0.0);
    const double f = std::sqrt (-2.0 * std::log (s) / s);

    EXPECT_EQ (draw.normal(), x * f);
    EXPECT_EQ (draw.normal(), y * f); // the kept half: no output consumed
    EXPECT_EQ (ours(), reference());
}

TEST (GeneratorDraws, NormalDrawsHaveUnitSpread)
{
    std::mt19937 rng (3);
    drum::GeneratorDraws draw (rng);
    double sum = 0.0, squares = 0.0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i)
    {
        const double n = draw.normal();
        sum += n;
        squares += n * n;
    }
    // Over 20000 draws the mean has a standard deviation of about 0.007 and the mean square one of
    // 0.01, so the limits are four and five deviations away.
    EXPECT_NEAR (sum / kDraws, 0.0, 0.03);
    EXPECT_NEAR (squares / kDraws, 1.0, 0.05);
}
} // namespace
