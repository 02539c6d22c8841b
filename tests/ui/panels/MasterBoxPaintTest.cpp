/*
 * Paints the master box into an image and judges it by single pixels. Tests set parameters or the
 * box's own display values, call paint, and then read colours at points given in design units. The
 * image stays in the fixture, so a reading shows the latest paint and every change needs a new
 * one. Most checks compare a point that must be lit with a neighbour that must not, which fixes
 * both the place and the size of what is drawn.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/Mouse.h"
#include "support/PaintScale.h"
#include "support/ProcessorFixture.h"
#include "ui/panels/MasterBox.h"

namespace
{
using kelvotest::kPaintScale;

// A master box of the design's size on a fresh processor, painted at four times its size over a backdrop.
class MasterBoxPaint : public kelvotest::ProcessorTest
{
protected:
    // The base class has to run first, because the box is handed the processor on the next line.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        box.processor = processor.get();
        box.setSize (192, 172);
    }
    // The image is created without being cleared, so the backdrop fill is what gives every pixel a
    // defined value.
    juce::Image paint (const juce::String& snapshotName, juce::Colour backdrop = juce::Colours::black)
    {
        image = juce::Image (juce::Image::ARGB, (int) (192 * kPaintScale), (int) (172 * kPaintScale), false);
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.addTransform (juce::AffineTransform::scale (kPaintScale));
        box.paint (g);
        kelvotest::writeSnapshot (image, snapshotName);
        return image;
    }
    juce::Colour at (float x, float y) const
    {
        return image.getPixelAt ((int) (x * kPaintScale), (int) (y * kPaintScale));
    }
    // Sums the three channels, so black is 0 and white 765.
    static int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }
    static bool amber (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 90 && c.getBlue() < 40; }

    MasterBox box;
    juce::Image image;
};
} // namespace

// Slots are 15 px apart and each is 34 px tall, from y 21 down to 55. This box stands alone and
// shows its tracks in number order, so slot and track number agree.
TEST_F (MasterBoxPaint, FaderBarsFollowTheLawAndSilencedTracksFade)
{
    setParam ("level0", 6.0f);   // slot 0: full
    setParam ("level2", -60.0f); // slot 2 (track order in this box): empty
    setParam ("level3", 0.0f);
    paint ("master-faders.png");
    const float barX0 = 18.5f + 2.0f, barX2 = 18.5f + 30.0f + 2.0f, barX3 = 18.5f + 45.0f + 2.0f;
    EXPECT_GT (brightness (at (barX0, 22.0f)), 400) << "+6 dB fills the slot to the top";
    EXPECT_LT (brightness (at (barX2, 53.0f)), 100) << "silence shows no bar, only the groove";
    // Gain grows with the cube of the position and is +6 dB at the top, so 0 dB sits at 10^(-0.1)
    // = 0.7943 of the height. That puts the bar's end at y 28, with one sample just below it and
    // one just above.
    const float zeroTop = 55.0f - 0.7943f * 34.0f;
    EXPECT_GT (brightness (at (barX3, zeroTop + 1.0f)), 400);
    EXPECT_LT (brightness (at (barX3, zeroTop - 1.5f)), 100) << "0 dB stops at its tick";

    // Track 3 muted: its bar drops to 12 % of its strength; a solo elsewhere silences the unsoloed.
    const int lit = brightness (at (barX3, 50.0f));
    setParam ("mute3", 1.0f);
    paint ("master-faders-muted.png");
    EXPECT_LT (brightness (at (barX3, 50.0f)), lit / 5);
    // The mute is taken off before the solo is set, so that the solo alone can explain the faded
    // bar.
    setParam ("mute3", 0.0f);
    setParam ("solo0", 1.0f);
    paint ("master-faders-solo.png");
    EXPECT_LT (brightness (at (barX3, 50.0f)), lit / 5);
    EXPECT_GT (brightness (at (barX0, 50.0f)), 400) << "the soloed track stays";
}

// A grey backdrop is used because the ball is found by its dark core, which could not be told from
// black. Grey sums to 3 * 0x80, and the two limits below it leave a gap between core and
// background.
TEST_F (MasterBoxPaint, KneeBallSitsAtAThirdWithNinePointFiveDecibelsOfMakeUpAtFullAmount)
{
    setParam ("compOn", 1.0f);
    setParam ("comp", 1.0f);
    paint ("master-comp-full.png", juce::Colour (0xff808080));
    const auto area = box.compGraphArea;
    // The graph runs from -48 to +6 dB, 54 dB in all. A third of the way across is therefore -30
    // dB, and 9.5 dB of make-up lift the ball to -20.5 dB.
    const auto yOf = [&] (float db) { return area.getBottom() - (db + 48.0f) / 54.0f * area.getHeight(); };
    const float ballX = area.getX() + area.getWidth() / 3.0f;
    // The ball's dark core on the grey backdrop.
    EXPECT_LT (brightness (at (ballX, yOf (-30.0f + 9.5f))), 3 * 0x68);
    EXPECT_GT (brightness (at (ballX, yOf (-30.0f))), 3 * 0x70) << "without the make-up it would sit lower";
    // Eight pixels to the left the backdrop must show again, so the dark spot is a ball and not
    // part of a wide shape.
    EXPECT_GT (brightness (at (ballX - 8.0f, yOf (-20.5f))), 3 * 0x70);

    // At amount 0 the ball sits at 0 dB, 48/54 of the width across.
    setParam ("comp", 0.0f);
    paint ("master-comp-zero.png", juce::Colour (0xff808080));
    EXPECT_LT (brightness (at (area.getX() + area.getWidth() * 48.0f / 54.0f, yOf (0.0f))), 3 * 0x68);
}

TEST_F (MasterBoxPaint, GainReductionMeterLightsBySteps)
{
    // Square k sits at x 176 - 5.5k, right to left.
    const auto litCount = [&]
    {
        int n = 0;
        for (int k = 0; k < 9; ++k)
            n += amber (at (178.0f - 5.5f * (float) k, 134.0f)) ? 1 : 0;
        return n;
    };
    // The pairs 0.99 and 1, and 14.9 and 15, sit on both sides of the first and last thresholds.
    // The steps are uneven: four squares light within the first 5 dB and the other five over the
    // next 10.
    const std::pair<float, int> cases[] = { { 0.0f, 0 },  { 0.99f, 0 }, { 1.0f, 1 }, { 5.0f, 4 },
                                            { 14.9f, 8 }, { 15.0f, 9 }, { 30.0f, 9 } };
    for (const auto& [reduction, squares] : cases)
    {
        // Painting reads this value directly, so no audio has to be processed to show a reduction.
        box.shownGr = reduction;
        paint ("master-gr.png");
        EXPECT_EQ (litCount(), squares) << reduction << " dB";
        if (squares == 1)
            EXPECT_TRUE (amber (at (178.0f, 134.0f))) << "the first lit square is the rightmost";
    }
    // With the compressor off the meter keeps full strength while the curve fades.
    setParam ("compOn", 0.0f);
    box.shownGr = 15.0f;
    paint ("master-gr-off.png");
    EXPECT_EQ (litCount(), 9);
}

TEST_F (MasterBoxPaint, FeedbackLabelGlowsWithTheLockGlow)
{
    const juce::Point<float> label { box.fdbkArea.getX() + 3.0f, box.fdbkArea.getCentreY() };
    // Returns the largest excess of red over blue around the label. The letters' strokes cover
    // only part of the area, so it is scanned in quarter steps, one image pixel each, and the
    // strongest pixel decides. Cream has nearly equal red and blue, amber hardly any blue.
    const auto reddest = [&]
    {
        // The lowest difference possible, so the first pixel read replaces it.
        int most = -255;
        for (float x = label.x - 2.0f; x < label.x + 16.0f; x += 0.25f)
            for (float y = label.y - 3.0f; y < label.y + 3.0f; y += 0.25f)
            {
                const auto c = at (x, y);
                most = juce::jmax (most, (int) c.getRed() - (int) c.getBlue());
            }
        return most;
    };
    paint ("master-fdbk-rest.png");
    EXPECT_LT (reddest(), 40) << "cream-white at rest";
    box.lockLit = 1.0f;
    paint ("master-fdbk-lit.png");
    EXPECT_GT (reddest(), 150) << "amber while locks are edited";
}

// Samples every third unit, 3712 points in all. The assertion stops at the first that is not
// black, which keeps one stray shape from producing thousands of messages.
TEST_F (MasterBoxPaint, NothingWithoutAProcessor)
{
    box.processor = nullptr;
    paint ("master-none.png");
    for (float y = 0.0f; y < 172.0f; y += 3.0f)
        for (float x = 0.0f; x < 192.0f; x += 3.0f)
            ASSERT_EQ (brightness (at (x, y)), 0) << x << ", " << y;
}
