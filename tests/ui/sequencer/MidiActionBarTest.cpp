/*
 * Drives the row of pattern actions with mouse gestures and checks what it reports and how it
 * paints. A press picks the action under it; vertical travel then decides between a click, which
 * arms, toggles or opens something, and a drag, which sends amounts. The fixture's callbacks write
 * into lists, so tests compare whole sequences, while the bar's public fields show the state left
 * between gestures: the armed clear, the kept velocity amount, the open pan lane. The painting
 * tests set those fields directly and look at single pixels.
 */
#include <gtest/gtest.h>

#include <vector>
#include "ui/OrvaneLookAndFeel.h"
#include "ui/sequencer/MidiActionBar.h"
#include "support/ActionBarIcons.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::actionIcon;
using kelvotest::MouseGestures;

// A bar at its place in the window's design, recording what its callbacks say.
class ActionBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.setBounds (0, 450, 600, 64);
        bar.onClearPattern = [this] { calls.push_back ("clear"); };
        bar.onToggleFill = [this] { calls.push_back ("fill"); };
        bar.onRandomVelocityStart = [this] { calls.push_back ("velocity start"); };
        bar.onRandomVelocityAmount = [this] (float a) { amounts.push_back (a); };
        bar.onScaleVelocityStart = [this] { calls.push_back ("scale start"); };
        bar.onScaleVelocity = [this] (float a, float b) { scales.push_back ({ a, b }); };
        bar.onRandomPanStart = [this] { calls.push_back ("pan start"); };
        bar.onRandomPanAmount = [this] (float a) { panAmounts.push_back (a); };
        bar.onPanLaneShown = [this] (bool shown) { lanes.push_back (shown); };
        bar.onClickAway = [this] { calls.push_back ("away"); };
    }

    MidiActionBar bar;
    MouseGestures mouse { bar };
    // Callbacks without a value share this list, so their order shows; those with a value each
    // have a list of their own.
    std::vector<std::string> calls;
    std::vector<float> amounts, panAmounts;
    std::vector<std::pair<float, float>> scales;
    std::vector<bool> lanes;
};
} // namespace

TEST_F (ActionBar, HitZonesAreFiftyUnitRangesBelowTheTextLine)
{
    // A zone is its icon's centre plus and minus 25, half open. The velocity dice at 387.75 cover
    // 362.75 to 412.75, so x 363 is their first whole unit and 413 is already outside. Rows 14 to
    // 63 belong to the icons, the 14 above to the text.
    const struct
    {
        int x, y, action;
    } cases[] = {
        { 309, 39, MidiActionBar::toggleFill },
        { 358, 39, MidiActionBar::toggleFill },
        { 359, 39, -1 },
        { 362, 39, -1 },
        { 363, 39, MidiActionBar::randomVelocity },
        { 413, 39, -1 },
        { 414, 14, MidiActionBar::scaleVelocity },
        { 463, 63, MidiActionBar::scaleVelocity },
        { 463, 64, -1 },
        { 463, 13, -1 },
        { 473, 40, MidiActionBar::pan },
        { 522, 40, MidiActionBar::pan },
        { 533, 40, MidiActionBar::clearPattern },
        { 582, 40, MidiActionBar::clearPattern },
        { 583, 40, -1 },
        { 100, 40, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MidiActionBar::actionAt ({ c.x, c.y }), c.action) << c.x << ", " << c.y;
}

TEST_F (ActionBar, IconsStandSideBySideFromTheirInkWidths)
{
    // Indexed by action number, which is not the order on screen: clear comes first here and
    // stands rightmost, at 558.
    const float centres[] = { 558.0f, 334.0f, 387.75f, 439.0f, 497.25f };
    for (int a = 0; a < MidiActionBar::kNumActions; ++a)
    {
        EXPECT_FLOAT_EQ (MidiActionBar::iconCentreX (a), centres[a]) << MidiActionBar::kLabels[a];
        EXPECT_EQ (bar.iconBounds (a), juce::Rectangle<float> (centres[a] - 25.0f, 14.0f, 50.0f, 50.0f));
    }
}

TEST_F (ActionBar, ClearPatternArmsOnTheFirstClickAndClearsOnTheSecond)
{
    mouse.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_TRUE (bar.clearArmed);
    EXPECT_TRUE (calls.empty());
    mouse.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_FALSE (bar.clearArmed);
    EXPECT_EQ (calls, std::vector<std::string> { "clear" });
}

TEST_F (ActionBar, APressOnAnotherActionOrEmptySpaceDisarmsClear)
{
    mouse.click (actionIcon (MidiActionBar::clearPattern));
    mouse.click (actionIcon (MidiActionBar::toggleFill));
    EXPECT_FALSE (bar.clearArmed);
    EXPECT_EQ (calls, std::vector<std::string> { "fill" }) << "the press disarms and the fill still toggles";

    mouse.click (actionIcon (MidiActionBar::clearPattern));
    mouse.click ({ 100.0f, 40.0f });
    EXPECT_FALSE (bar.clearArmed);
    EXPECT_EQ (calls.back(), "away");
    // The press on empty space dropped the question, so this click must not pass for the
    // confirming second one.
    mouse.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_TRUE (bar.clearArmed) << "a later click only arms again";
}

TEST_F (ActionBar, AVerticalMoveOfFiveUnitsCancelsAClickButAHorizontalOneDoesNot)
{
    const auto c = actionIcon (MidiActionBar::clearPattern);
    mouse.press (c);
    mouse.drag (c + juce::Point<float> (0.0f, 5.0f));
    mouse.release (c + juce::Point<float> (0.0f, 5.0f));
    EXPECT_FALSE (bar.clearArmed);

    mouse.press (c);
    mouse.drag (c + juce::Point<float> (0.0f, 4.0f));
    mouse.release (c + juce::Point<float> (0.0f, 4.0f));
    EXPECT_TRUE (bar.clearArmed) << "four units still click";

    // This press also drops the clear armed just above, so only the fill is reported. Sideways
    // travel does not count against a click.
    const auto f = actionIcon (MidiActionBar::toggleFill);
    mouse.press (f);
    mouse.drag (f + juce::Point<float> (30.0f, 0.0f));
    mouse.release (f + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (calls, std::vector<std::string> { "fill" });
}

TEST_F (ActionBar, VelocityDiceDraggedEightyUpSpansTheRangeAndKeepsItsAmount)
{
    const auto v = actionIcon (MidiActionBar::randomVelocity);
    mouse.press (v);
    EXPECT_EQ (calls, std::vector<std::string> { "velocity start" });
    // The amount starts at 0.1 and grows by the upward travel over 80: 0.1 + 36 / 80 = 0.55.
    mouse.drag (v + juce::Point<float> (0.0f, -36.0f));
    EXPECT_NEAR (amounts.back(), 0.55f, 1.0e-6f);
    mouse.drag (v + juce::Point<float> (0.0f, -80.0f));
    EXPECT_FLOAT_EQ (amounts.back(), 1.0f) << "0.1 + 72 / 80 is clamped to 1";
    mouse.release (v + juce::Point<float> (0.0f, -80.0f));
    EXPECT_EQ (amounts.size(), 3u) << "the release repeats the final amount";
    EXPECT_FLOAT_EQ (bar.velocityAmount, 1.0f);

    mouse.press (v);
    // 40 down from the kept 1.0 gives 1 - 40 / 80 = 0.5; starting again from 0.1 would have ended
    // at 0.
    mouse.drag (v + juce::Point<float> (0.0f, 40.0f));
    EXPECT_FLOAT_EQ (amounts.back(), 0.5f) << "the next gesture continues from the kept amount";
}

TEST_F (ActionBar, ScaleVelocityHasADeadZoneOfSixUnitsSideways)
{
    const auto p = actionIcon (MidiActionBar::scaleVelocity);
    mouse.press (p);
    // The first value follows the vertical travel over 80, up being positive; the second follows
    // the sideways travel less the dead zone. The fourth row tells them apart: 40 down gives -0.5,
    // and 26 left gives -(26 - 6) / 80 = -0.25. The last row overshoots both ranges and is held to
    // 1.
    const struct
    {
        float dx, dy, a, b;
    } moves[] = {
        { 6.0f, 0.0f, 0.0f, 0.0f },       { -6.0f, 0.0f, 0.0f, 0.0f },     { 46.0f, -40.0f, 0.5f, 0.5f },
        { -26.0f, 40.0f, -0.5f, -0.25f }, { 200.0f, -200.0f, 1.0f, 1.0f },
    };
    for (const auto& m : moves)
    {
        mouse.drag (p + juce::Point<float> (m.dx, m.dy));
        EXPECT_FLOAT_EQ (scales.back().first, m.a) << m.dx << ", " << m.dy;
        EXPECT_FLOAT_EQ (scales.back().second, m.b) << m.dx << ", " << m.dy;
    }
    mouse.release (p + juce::Point<float> (200.0f, -200.0f));
    EXPECT_EQ (scales.back(), std::make_pair (1.0f, 1.0f)) << "the release repeats the final values";
    // The bar's own amounts go back to 0 once the last callback has been sent.
    EXPECT_EQ (bar.scaleAmounts[0], 0.0f);
    EXPECT_FALSE (bar.scaleDragging);
}

TEST_F (ActionBar, PanClickTogglesTheLaneAndADragRandomizesAndLeavesItOpen)
{
    const auto p = actionIcon (MidiActionBar::pan);
    mouse.press (p);
    mouse.drag (p + juce::Point<float> (0.0f, -4.0f));
    mouse.release (p + juce::Point<float> (0.0f, -4.0f));
    EXPECT_TRUE (bar.panLaneShown);
    EXPECT_EQ (lanes, std::vector<bool> { true });
    EXPECT_TRUE (panAmounts.empty()) << "four units are still a click";

    mouse.click (p);
    EXPECT_FALSE (bar.panLaneShown);

    // The pan amount counts from 0, not from a kept value as the velocity dice do: 40 up is 40 /
    // 80 = 0.5, and 20 up at the end is 0.25.
    mouse.press (p);
    mouse.drag (p + juce::Point<float> (0.0f, -40.0f));
    EXPECT_TRUE (bar.panLaneShown) << "the drag opens the lane";
    EXPECT_FLOAT_EQ (panAmounts.back(), 0.5f);
    mouse.drag (p);
    EXPECT_FLOAT_EQ (panAmounts.back(), 0.0f) << "back to the press, the pans centre";
    mouse.drag (p + juce::Point<float> (0.0f, -20.0f));
    mouse.release (p + juce::Point<float> (0.0f, -20.0f));
    EXPECT_FLOAT_EQ (panAmounts.back(), 0.25f);
    EXPECT_TRUE (bar.panLaneShown);
    EXPECT_EQ (bar.panAmount, 0.0f) << "the meter empties";
    // Open and close come from the two clicks, the last open from the drag. Its further moves add
    // no entry, since the lane is already shown.
    EXPECT_EQ (lanes, (std::vector<bool> { true, false, true }));

    mouse.click (actionIcon (MidiActionBar::toggleFill));
    EXPECT_FALSE (bar.panLaneShown) << "any other press on the bar closes the lane";
    EXPECT_EQ (lanes.back(), false);
}

//==============================================================================
// Painting: the colours the bar's states give at points of its icons.
namespace
{
// Paints into a fresh image in the bar's own coordinates, where its top is y 0 and not 450. Every
// call paints again, so a field changed between two calls shows in the second.
juce::Colour pixel (MidiActionBar& bar, int x, int y)
{
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    bar.paintEntireComponent (g, false);
    return image.getPixelAt (x, y);
}

// The reddest pixel of a row of the text line.
bool textLineHasRed (MidiActionBar& bar)
{
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    bar.paintEntireComponent (g, false);
    // Stops at row 14, where the icons begin, so the red arrow of an armed clear cannot pass for
    // the question in the text line.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < bar.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Faint glyph edges fail the alpha test, and cream or grey text fails the green one.
            if (c.getAlpha() > 128 && c.getRed() > 180 && c.getGreen() < 120)
                return true;
        }
    return false;
}
} // namespace

TEST_F (ActionBar, ArmedClearTurnsItsArrowRedAndAsksTheQuestion)
{
    OrvaneLookAndFeel::createSharedTypefaces();
    // The arrow's head runs down its left edge, x = centre - 15.5, from y 23.5 to 32.
    const int x = juce::roundToInt (MidiActionBar::iconCentreX (MidiActionBar::clearPattern) - 15.5f), y = 28;
    const auto idle = pixel (bar, x, y);
    EXPECT_GT (idle.getAlpha(), 0);
    EXPECT_LT (idle.getRed() - idle.getGreen(), 40) << "idle ink is grey-cream";
    EXPECT_FALSE (textLineHasRed (bar));

    // Set directly, without a click, so only the painting is under test.
    bar.clearArmed = true;
    const auto armed = pixel (bar, x, y);
    EXPECT_GT (armed.getRed(), 150);
    EXPECT_LT (armed.getGreen(), 100);
    EXPECT_TRUE (textLineHasRed (bar));

    // The bar in its lit states, to be looked at: armed clear, lit fill, the velocity meter, the pan meter.
    bar.fillLit = true;
    bar.hoverAction = MidiActionBar::randomVelocity;
    bar.velocityAmount = 0.6f;
    bar.panLaneShown = true;
    bar.panAmount = 0.3f;
    juce::Image image (juce::Image::ARGB, 600 * 2, 64 * 2, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff151515));
    g.addTransform (juce::AffineTransform::scale (2.0f));
    bar.paintEntireComponent (g, false);
    kelvotest::writeSnapshot (image, "action-bar-lit.png");
    // The image is at twice the bar's size, so both coordinates are doubled: y 50 in the bar is
    // row 100.
    EXPECT_GT (
        image.getPixelAt (juce::roundToInt (MidiActionBar::iconCentreX (MidiActionBar::pan) * 2), 50 * 2).getRed(), 200)
        << "the pan meter's level";
}

TEST_F (ActionBar, ALitFillPaintsItsBarsAmber)
{
    // 334 - 14.54 rounds to column 319; row 39 is halfway down the icons' 14 to 64.
    const int x = juce::roundToInt (MidiActionBar::iconCentreX (MidiActionBar::toggleFill) - 14.54f);
    bar.fillLit = true;
    const auto lit = pixel (bar, x, 39);
    EXPECT_GT (lit.getRed(), 200);
    EXPECT_GT (lit.getGreen(), 100);
    EXPECT_LT (lit.getBlue(), 80);
}
