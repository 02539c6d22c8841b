/*
 * Checks the bezel from its lookup tables up to its finished pixels. A new bezel already holds its
 * cells, tone table and spectrum, so the first two tests read them without drawing anything. The
 * image takes two calls in order: computeField sets the field for a time, then shade turns field
 * and grain into pixels. The colour test fills field and grain by hand instead of calling
 * computeField, so the expected colour can be worked out from one known value.
 */
#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "ui/GlassBezel.h"

TEST (GlassBezel, TheBandHoldsItsPixelsOverTheNoiseCellsUnderIt)
{
    const GlassBezel bezel;
    EXPECT_EQ (bezel.cells.size(), 8844u);
    EXPECT_EQ (bezel.activeCells.size(), 1120u);
    EXPECT_TRUE (std::is_sorted (bezel.activeCells.begin(), bezel.activeCells.end()));
    for (const auto& cell : bezel.cells)
    {
        // 591 is 600 - 9 and 511 is 520 - 9, so each cell must lie in a rim about nine pixels
        // wide.
        const bool nearEdge = cell.x < 9 || cell.x > 591 || cell.y < 9 || cell.y > 511;
        ASSERT_TRUE (nearEdge) << cell.x << ", " << cell.y;
        ASSERT_GE (cell.light, 0.82f);
        ASSERT_LE (cell.light, 1.0f);
    }
    // The top edge's cells are marked; a corner pixel weighs more than the middle of an edge.
    const auto find = [&] (int x, int y) {
        return std::find_if (bezel.cells.begin(), bezel.cells.end(),
                             [=] (const auto& c) { return c.x == x && c.y == y; });
    };
    ASSERT_NE (find (300, 1), bezel.cells.end());
    EXPECT_TRUE (find (300, 1)->topEdge);
    EXPECT_FALSE (find (300, 518)->topEdge);
    ASSERT_NE (find (5, 5), bezel.cells.end());
    EXPECT_GT (find (5, 5)->cornerWeight, find (300, 518)->cornerWeight);
    EXPECT_EQ (find (0, 0), bezel.cells.end()) << "the outer corner lies outside the rounded outline";
}

TEST (GlassBezel, TheToneTableIsCyclicAndThePaletteRunsToWhite)
{
    const GlassBezel bezel;
    // Entry 1024 repeats entry 0, so blending entry j with j + 1 stays inside the table even at j
    // = 1023.
    EXPECT_NEAR (bezel.toneTable[1024], 0.99467915f, 1e-7f);
    EXPECT_EQ (bezel.toneTable[1024], bezel.toneTable[0]);
    EXPECT_EQ (bezel.toneTable[512], 0.0f);
    for (int c = 0; c < 3; ++c)
    {
        // Seven weights that add up to 1 leave a channel unchanged when all seven samples are
        // equal.
        float sum = 0.0f;
        for (int k = 0; k < 7; ++k)
            sum += bezel.spectrum[k][c];
        EXPECT_NEAR (sum, 1.0f, 1e-5f) << c;
    }
    const std::pair<float, std::array<float, 3>> cases[] = {
        { -0.5f, { 60, 62, 82 } },   { 0.0f, { 60, 62, 82 } },    { 0.3f, { 95, 97, 122 } },
        { 1.0f, { 255, 255, 255 } }, { 2.0f, { 255, 255, 255 } }, { 0.89f, { 234.5f, 235.0f, 240.5f } },
    };
    for (const auto& [x, expected] : cases)
    {
        float rgb[3];
        GlassBezel::tone (x, rgb);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (rgb[c] * 255.0f, expected[(size_t) c], 0.01f) << x << " channel " << c;
    }
}

TEST (GlassBezel, TheSameTimeGivesTheSameImageAndTimeMovesIt)
{
    const auto render = [] (double time)
    {
        // A fresh bezel for each call, so equal bytes can't come from a picture left over from
        // before.
        GlassBezel bezel;
        bezel.computeField (time);
        bezel.shade();
        juce::MemoryBlock bytes;
        const juce::Image::BitmapData pixels (bezel.image, juce::Image::BitmapData::readOnly);
        // Rows are copied one by one at their pixel width, since padding at the end of a row could
        // differ between equal pictures.
        for (int y = 0; y < pixels.height; ++y)
            bytes.append (pixels.getLinePointer (y), (size_t) (pixels.width * pixels.pixelStride));
        return std::make_pair (bytes, bezel.image);
    };
    const auto [first, image] = render (3.0);
    EXPECT_EQ (first, render (3.0).first);
    EXPECT_EQ (first, render (2003.0).first) << "time wraps every 2000 units";
    EXPECT_NE (first, render (40.0).first);

    // Only the band is painted; the inside stays clear.
    EXPECT_EQ (image.getPixelAt (300, 260).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (300, 1).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    kelvotest::writeSnapshot (image.rescaled (1200, 1040, juce::Graphics::lowResamplingQuality), "glass-bezel.png");
}

TEST (GlassBezel, TopEdgePixelsTakeThePaletteColourOfTheirToneWithoutSpread)
{
    GlassBezel bezel;
    std::fill (bezel.field.begin(), bezel.field.end(), 0.2f); // h = 0.24 everywhere
    std::fill (bezel.grain.begin(), bezel.grain.end(), 0.0f);
    bezel.shade();
    const auto cell = *std::find_if (bezel.cells.begin(), bezel.cells.end(),
                                     [] (const auto& c) { return c.topEdge && c.x == 300; });
    // 0.24 * 1024 is 245.76, so the tone lies 0.76 of the way from entry 245 to entry 246.
    const float f = 0.24f * 1024.0f;
    const int j = (int) f;
    const float tone = (bezel.toneTable[j] + (f - (float) j) * (bezel.toneTable[j + 1] - bezel.toneTable[j])) *
                       cell.light;
    float rgb[3];
    GlassBezel::tone (tone, rgb);
    const auto pixel = bezel.image.getPixelAt (cell.x, cell.y);
    // The factor is 200 / 255, so a full channel comes out at 200; the margin of 1 allows for
    // rounding to whole levels.
    EXPECT_NEAR (pixel.getRed(), rgb[0] * 0.78431374f * 255.0f, 1.0f);
    EXPECT_NEAR (pixel.getGreen(), rgb[1] * 0.78431374f * 255.0f, 1.0f);
    EXPECT_NEAR (pixel.getBlue(), rgb[2] * 0.78431374f * 255.0f, 1.0f);
}

TEST (GlassBezel, TheOutlineLosesItsCornersAtSixteenUnitsIn)
{
    juce::Image image (juce::Image::ARGB, 600, 520, true);
    juce::Graphics g (image);
    GlassBezel::line (g, 16.0f, juce::Colours::white, 1.0f);
    EXPECT_GT (image.getPixelAt (16, 16).getAlpha(), 100) << "a square corner";
    // Drawn over the first outline, which can't have touched (0, 0) at 16 units in.
    GlassBezel::line (g, 0.5f, juce::Colours::white, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "a rounded one";
}
