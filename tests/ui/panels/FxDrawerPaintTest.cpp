/*
 * Paints the effects drawer into an image and judges it by single pixels or by runs of amber along
 * a row. Each test picks a page, sets parameters or drawer fields directly, and calls paint, which
 * also writes a snapshot under the given name. Positions are given in the drawer's design units
 * and multiplied by kPaintScale only when a pixel is read. Amber marks active ink, so its
 * presence, place or brightness tells what was drawn.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/Mouse.h"
#include "support/PaintScale.h"
#include "support/ProcessorFixture.h"
#include "ui/panels/BoxGraphics.h"
#include "ui/panels/FxDrawer.h"

namespace
{
using kelvotest::kPaintScale;

// A drawer of the design's size on a fresh processor, painted at four times its size over black.
class FxDrawerPaint : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the processor used on the next line comes from it.
        ProcessorTest::SetUp();
        drawer.processor = processor.get();
        drawer.setSize (192, 86);
        drawer.openAmount = 1.0f;
        processor->readouts.bpmTimes100 = 12000;
    }
    juce::Image paint (const juce::String& snapshotName)
    {
        // The image is created uncleared, so the black fill below is needed; it also makes any
        // pixel that is not black count as drawn.
        juce::Image image (juce::Image::ARGB, (int) (192 * kPaintScale), (int) (86 * kPaintScale), false);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (kPaintScale));
        drawer.paint (g);
        kelvotest::writeSnapshot (image, snapshotName);
        return image;
    }
    // Amber ink stands out from the grey plates by its missing blue.
    static bool amber (juce::Colour c) { return (int) c.getRed() - (int) c.getBlue() > 30; }
    // The runs of amber along one row of design units, as their centres in design units.
    static std::vector<float> amberRuns (const juce::Image& image, float designY, float fromX, float toX)
    {
        // A run is recorded only when a dark pixel follows it, so the range must extend past the
        // end of the last run of interest.
        std::vector<float> centres;
        const int y = (int) (designY * kPaintScale);
        int start = -1;
        for (int x = (int) (fromX * kPaintScale); x <= (int) (toX * kPaintScale); ++x)
        {
            const bool lit = amber (image.getPixelAt (x, y));
            if (lit && start < 0)
                start = x;
            if (! lit && start >= 0)
            {
                // x is already one past the run, hence the - 1: pixels 40 to 43 end at x = 44 and
                // give 41.5, which is 10.375 units at a scale of 4.
                centres.push_back ((float) (start + x - 1) / 2.0f / kPaintScale);
                start = -1;
            }
        }
        return centres;
    }

    FxDrawer drawer;
};
} // namespace

TEST_F (FxDrawerPaint, EchoesStopAtTwoSecondsOrAtOnePercent)
{
    drawer.page = 0;
    // With sync at 0 the times below act as milliseconds.
    setParam ("dlySync0", 0.0f);
    // At 2000 ms the first echo lands on the limit and still counts. At 250 ms eight would fit,
    // but 0.5 to the sixth is 1.6 percent and to the seventh 0.8, so six remain. A feedback of
    // 0.005 is below one percent from the first echo on.
    const std::tuple<float, float, int> cases[] = { { 2000.0f, 0.9f, 1 }, { 250.0f, 0.5f, 6 }, { 500.0f, 0.005f, 0 } };
    for (const auto& [ms, feedback, echoes] : cases)
    {
        setParam ("dlyTime0", ms);
        setParam ("dlyFdbk0", feedback);
        const auto image = paint ("fx-delay-" + juce::String ((int) ms) + ".png");
        // Along the box's bottom row, right of the dry hit.
        const auto runs = amberRuns (image, drawer.delayArea.getBottom() - 0.2f, drawer.delayArea.getX() + 3.0f,
                                     drawer.toneArea.getX() - 3.0f);
        // Fatal on a mismatch, because the checks below index into the runs.
        ASSERT_EQ ((int) runs.size(), echoes) << ms << " ms at " << feedback;
        if (echoes == 1)
            EXPECT_NEAR (runs[0], drawer.delayArea.getRight(), 0.5f) << "two seconds sit at the right edge";
        // The box spans 2000 ms, so 250 ms is an eighth of its width.
        if (echoes == 6)
            EXPECT_NEAR (runs[5] - runs[4], drawer.delayArea.getWidth() / 8.0f, 0.5f) << "250 ms apart";
    }
}

TEST_F (FxDrawerPaint, HalfOpenDrawsOnlyTheTopFortyThreePixels)
{
    drawer.page = 2;
    setParam ("instrumentType", 3.0f);
    // With these settings a fully open drawer has an amber bar at y = 50, as the next test shows,
    // so the dark lower half here is due to the opening.
    setParam ("sc3", 0.6f);
    drawer.openAmount = 0.5f;
    const auto image = paint ("fx-half-open.png");
    bool drawnAbove = false, drawnBelow = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const bool drawn = c.getRed() + c.getGreen() + c.getBlue() > 0;
            (y < 43 * (int) kPaintScale ? drawnAbove : drawnBelow) |= drawn;
        }
    EXPECT_TRUE (drawnAbove);
    EXPECT_FALSE (drawnBelow);
}

TEST_F (FxDrawerPaint, TheKickIsTheSidechainsKeyAndDrawsNoBar)
{
    drawer.page = 2;
    // Both tracks get the same amount, so only the choice of track can make the difference.
    for (const int track : { 0, 3 })
    {
        setParam ("instrumentType", (float) track);
        setParam ("sc" + juce::String (track), 0.6f);
        const auto image = paint ("fx-drive-track" + juce::String (track) + ".png");
        const bool bar = amber (image.getPixelAt ((int) (168 * kPaintScale), (int) (50 * kPaintScale)));
        EXPECT_EQ (bar, track != 0) << "track " << track;
    }
}

TEST_F (FxDrawerPaint, WidthAboveOneCountsDoubleBetweenTheCircles)
{
    drawer.page = 2;
    // The part above one counts twice: 1 + 2 x 0.2 = 1.4. Counted once, the offset would be 7.5 x
    // 1.2 = 9 and the rims would miss by 1.5 units, beyond the tolerance.
    setParam ("trkWidth0", 1.2f);
    const auto image = paint ("fx-width.png");
    // Circles centred 7.5 x 1.4 either side of 116: the left one's outer rim at 116 - 10.5 - 15.
    const auto runs = amberRuns (image, 40.0f, 82.0f, 150.0f);
    // Guards front() and back(), which need a run to return.
    ASSERT_GE (runs.size(), 2u);
    EXPECT_NEAR (runs.front(), 116.0f - 10.5f - 15.0f, 0.5f);
    EXPECT_NEAR (runs.back(), 116.0f + 10.5f + 15.0f, 0.5f);
}

TEST_F (FxDrawerPaint, LockedEqHandlesOfTheFocusedStepAreSolid)
{
    drawer.page = 3;
    auto& eq = processor->effects.trackEq[0];
    eq.bellCount = 1;
    eq.freq[0] = 1000.0f;
    // The indices are track, EQ value and step: 2 holds the first bell's frequency and 3 its gain,
    // locked here for step 5 alone.
    processor->pattern.plEq[0][2][5].store (300.0f);
    processor->pattern.plEq[0][3][5].store (6.0f);
    // The selection is a bit mask, so bit 5 stands for the same step that getPrimaryStep returns.
    drawer.getSelection = [] { return 1u << 5; };
    drawer.getPrimaryStep = [] { return 5; };
    const auto image = paint ("fx-eq-locked.png");
    const juce::Point<float> centre (boxgfx::xOfFrequency (drawer.graphArea, 300.0f),
                                     boxgfx::eqLevelY (drawer.graphArea, 6.0f, 12.0f));
    EXPECT_TRUE (amber (image.getPixelAt ((int) (centre.x * kPaintScale), (int) (centre.y * kPaintScale))))
        << "the locked bell is filled";

    // The locks stay stored and the primary step is still 5; emptying the selection alone puts the
    // bell back at its own 1000 Hz and 0 dB.
    drawer.getSelection = [] { return 0u; };
    const auto open = paint ("fx-eq.png");
    const juce::Point<float> bell (boxgfx::xOfFrequency (drawer.graphArea, 1000.0f),
                                   boxgfx::eqLevelY (drawer.graphArea, 0.0f, 12.0f));
    EXPECT_FALSE (amber (open.getPixelAt ((int) (bell.x * kPaintScale), (int) (bell.y * kPaintScale))))
        << "an unlocked bell is hollow";
}

TEST_F (FxDrawerPaint, EqPageDrawsTheSpectrumUnderItsCurveAndDimsWhenSwitchedOff)
{
    drawer.page = 3;
    auto& eq = processor->effects.trackEq[0];
    eq.bellCount = 2;
    eq.freq[0] = 150.0f;
    eq.gain[0] = 5.0f;
    eq.freq[1] = 6000.0f;
    eq.gain[1] = -4.0f;
    eq.hp = 40.0f;
    auto tap = std::make_unique<SpectrumTap>();
    std::vector<float> tone (SpectrumTap::kRingSize);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f);
    tap->append (tone.data(), nullptr, (int) tone.size());
    // The analyzer is fed from a local tap, so the spectrum in the picture is this tone and does
    // not depend on the processor playing anything.
    drawer.analyzer.update (*tap, drawer.graphArea, 0.016f);
    const auto image = paint ("fx-eq-spectrum.png");

    // The tone's column reaches the top of the graph; a column a decade below stays dark there.
    const float top = drawer.graphArea.getY() + 2.0f;
    const auto brightness = [&] (float hz)
    {
        return image
            .getPixelAt ((int) (boxgfx::xOfFrequency (drawer.graphArea, hz) * kPaintScale), (int) (top * kPaintScale))
            .getBrightness();
    };
    EXPECT_GT (brightness (1000.0f), brightness (100.0f) + 0.05f);

    drawer.eqOffFade = 1.0f;
    const auto off = paint ("fx-eq-off.png");
    const auto handle = [&] (const juce::Image& im)
    {
        const juce::Point<float> bell (boxgfx::xOfFrequency (drawer.graphArea, 150.0f),
                                       boxgfx::eqLevelY (drawer.graphArea, 5.0f, 12.0f));
        // Sampled near the handle's right rim, 2.5 units from its centre, because the middle of an
        // unlocked bell is hollow. Red is a fair measure of brightness for amber ink.
        return im.getPixelAt ((int) ((bell.x + 2.5f) * kPaintScale) - 1, (int) (bell.y * kPaintScale)).getRed();
    };
    EXPECT_LT (handle (off), handle (image)) << "a switched-off EQ draws its handles dimmer";
}
