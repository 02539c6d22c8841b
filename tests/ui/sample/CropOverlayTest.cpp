/*
 * Checks a crop overlay by writing its peaks, length and start straight into it, sending mouse and
 * key events, and reading back its geometry, state and recorded callbacks. The waveform strip
 * starts at x 60 and is 480 px wide, so a time t maps to 60 + t / length x 480. A test that needs
 * a box calls show() first, because a length of 0 stands for a file that is still being read. A
 * drag moves the start at once, while the change callback waits for the release.
 */
#include <gtest/gtest.h>

#include "support/MouseGestures.h"
#include "ui/sample/CropOverlay.h"

namespace
{
using kelvotest::MouseGestures;

// An overlay at its design size, holding a flat overview of a file of the given length.
class CropOverlayView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlay.setBounds (0, 0, 600, 520);
        overlay.onChange = [this] (double s) { changes.push_back (s); };
        overlay.onConfirm = [this] (double s) { confirms.push_back (s); };
        overlay.onCancel = [this] { ++cancels; };
    }
    // Gives the overlay one low and one high for each pixel of the 480 px strip. The start is
    // stored as given, even past its limit, so a test can see how the drawing copes with it.
    void show (double seconds, double start = 0.0)
    {
        overlay.lows.assign (480, -0.5f);
        overlay.highs.assign (480, 0.5f);
        overlay.seconds = seconds;
        overlay.start = start;
    }
    bool key (int code, juce::ModifierKeys mods = {}) { return overlay.keyPressed (juce::KeyPress (code, mods, 0)); }

    CropOverlay overlay;
    std::vector<double> changes, confirms;
    int cancels = 0;
};

TEST_F (CropOverlayView, TheBoxSpansThirtySecondsOfTheStripAtLeastTenPixels)
{
    struct Case
    {
        double seconds, start;
        float width, left;
    };
    // The width is 30 / length x 480: 45 s gives 320 px, while 6000 s would give 2.4 px and is
    // raised to 10. The left edge is 60 + start / length x 480, so 10 s of 40 gives 180. In the
    // last case 40 s of 45 would give about 487, and the edge stops at 60 + 480 - 320 = 220.
    const Case cases[] = {
        { 45.0, 0.0, 320.0f, 60.0f },  { 40.0, 10.0, 360.0f, 180.0f }, { 600.0, 570.0, 24.0f, 516.0f },
        { 6000.0, 0.0, 10.0f, 60.0f }, { 45.0, 40.0, 320.0f, 220.0f }, // a start past the end still draws the box inside the strip
    };
    for (const auto& c : cases)
    {
        show (c.seconds, c.start);
        EXPECT_FLOAT_EQ (overlay.boxWidth(), c.width) << c.seconds;
        EXPECT_FLOAT_EQ (overlay.boxLeft(), c.left) << c.seconds;
    }
}

TEST_F (CropOverlayView, APressOutsideTheBoxCentresItAndADragKeepsItInTheFile)
{
    show (45.0); // box 320 px, start 0 .. 15 s
    MouseGestures mouse (overlay);
    mouse.press ({ 460.0f, 250.0f }); // right of the box: the box centres on the pointer, limited to 15 s
    EXPECT_TRUE (overlay.dragging);
    // Centred on 460 the box would begin at x 300, which is 22.5 s; the last start that leaves 30
    // s is 45 - 30 = 15.
    EXPECT_DOUBLE_EQ (overlay.start, 15.0);
    // The grab point is the box's middle, 160 px from its left edge, although the limit kept the
    // box from getting under the pointer.
    mouse.drag ({ 300.0f, 250.0f }); // (300 - 160 - 60) / 480 x 45
    EXPECT_NEAR (overlay.start, 7.5, 1e-5);
    EXPECT_TRUE (changes.empty()) << "the preview follows the release, not every move";
    mouse.release ({ 300.0f, 250.0f });
    EXPECT_FALSE (overlay.dragging);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_NEAR (changes[0], 7.5, 1e-5);

    // Inside the box the grab point is kept.
    const float left = overlay.boxLeft();
    mouse.press ({ left + 20.0f, 250.0f });
    EXPECT_NEAR (overlay.start, 7.5, 1e-5);
    // The left edge is at x 140 here, so this drag asks for a box at -340 and the start stops at
    // 0.
    mouse.drag ({ left + 20.0f - 480.0f, 250.0f });
    EXPECT_DOUBLE_EQ (overlay.start, 0.0);
    mouse.release ({ 0.0f, 250.0f });
    EXPECT_EQ (changes.size(), 2u);
}

TEST_F (CropOverlayView, WhileTheFileIsReadOnlyCancelWorks)
{
    overlay.seconds = 0.0;
    MouseGestures mouse (overlay);
    mouse.press ({ 300.0f, 250.0f });
    EXPECT_FALSE (overlay.dragging) << "no overview, no box to move";
    mouse.release ({ 300.0f, 250.0f });
    // A confirm now would hand over a start for a file whose length is not known yet.
    mouse.click (CropOverlay::addButton().getCentre());
    EXPECT_FALSE (key (juce::KeyPress::returnKey)) << "Return is left to others while reading";
    EXPECT_TRUE (confirms.empty());
    mouse.click (CropOverlay::cancelLink().getCentre());
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (cancels, 2);
}

TEST_F (CropOverlayView, AddToAndReturnConfirmTheStartWithoutModifierKeys)
{
    show (45.0, 12.0);
    MouseGestures mouse (overlay);
    mouse.click (CropOverlay::addButton().getCentre());
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_FALSE (key (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (key (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (key ('a'));
    // One confirm comes from the click and one from plain Return; the keys with modifiers and the
    // letter add none.
    EXPECT_EQ (confirms, (std::vector<double> { 12.0, 12.0 }));
    EXPECT_EQ (cancels, 0);
}

TEST_F (CropOverlayView, HoverFollowsTheButtonAndTheLink)
{
    MouseGestures mouse (overlay);
    mouse.move (CropOverlay::addButton().getCentre());
    EXPECT_EQ (overlay.hover, 1);
    mouse.move (CropOverlay::cancelLink().getCentre());
    EXPECT_EQ (overlay.hover, 2);
    mouse.move ({ 10.0f, 10.0f });
    EXPECT_EQ (overlay.hover, 0);
    mouse.move (CropOverlay::cancelLink().getTopLeft());
    EXPECT_EQ (overlay.hover, 2) << "left and top edges are inside";
    overlay.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                         &overlay, &overlay, {}, {}, {}, 0, false));
    EXPECT_EQ (overlay.hover, 0);
}

TEST_F (CropOverlayView, TimesTakeTwoDecimalsBelowTenSecondsAndOneFromThere)
{
    EXPECT_EQ (CropOverlay::timeText (9.994), "9.99");
    EXPECT_EQ (CropOverlay::timeText (10.0), "10.0");
    // 45.25 is exact in binary and so lies halfway between 45.2 and 45.3; the lower one is
    // expected.
    EXPECT_EQ (CropOverlay::timeText (45.25), "45.2");
}

TEST_F (CropOverlayView, TheBoxIsDrawnOverTheBarsItCovers)
{
    show (45.0, 15.0); // box from x 220 to 540
    // Full-scale peaks make the bars tall enough for row 230 to cross them both inside and outside
    // the box.
    overlay.lows.assign (480, -1.0f);
    overlay.highs.assign (480, 1.0f);
    juce::Image image (juce::Image::ARGB, 600, 520, true);
    {
        // The graphics context ends with this block, so the drawing is complete before pixels are
        // read.
        juce::Graphics g (image);
        overlay.paint (g);
    }
    // The bars reach 38 px above the centre line; inside the box they are bright, outside dim.
    const auto inside = image.getPixelAt (301, 230), outside = image.getPixelAt (101, 230);
    EXPECT_GT (inside.getBrightness(), outside.getBrightness() + 0.3f);
    const auto edge = image.getPixelAt (220, 213); // the box's outline
    EXPECT_GT (edge.getRed(), edge.getBlue()) << "the outline is the warm accent";
}
} // namespace
