/*
 * Checks the editor's smaller widgets one behaviour at a time: the audition pad, the level knob's
 * snapping, the undo icon, the watch for user input, and the hints and tip cards. Most tests
 * replace a widget's callback or clock with a local function, then send a gesture or call a
 * handler directly and read the result from fields. The pad's timing is stepped by calling its
 * tick by hand, so nothing waits on real time. Drawing is checked by painting into a cleared image
 * and looking at its alpha.
 */
#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::MouseGestures;

class SmallWidgets : public kelvotest::EditorTest
{
protected:
    // Whether any pixel of the component's own painting is not fully transparent.
    static bool paintsAnything (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g (image);
            c.paint (g);
        }
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    }
};
} // namespace

//==============================================================================
TEST_F (SmallWidgets, AuditionPadPlaysTheSelectedTrackAndReleasesIt)
{
    auto& e = editor();
    e.setInstrument (4);
    auto& pad = e.auditionPad;
    MouseGestures m (pad);
    m.press ({ (float) pad.getWidth() / 2.0f, 10.0f });
    // The pad does not play the sound itself. A press leaves the selected track in a mailbox of
    // the processor, and a release sets a separate flag there.
    EXPECT_EQ (processor->mailboxes.padHitTrack.load(), 4);
    EXPECT_TRUE (pad.held);
    EXPECT_FALSE (processor->mailboxes.releaseHeld.load());
    m.release ({ 500.0f, 500.0f }); // released elsewhere: the release still reaches the pad
    EXPECT_TRUE (processor->mailboxes.releaseHeld.load());
    EXPECT_FALSE (pad.held);
}

TEST_F (SmallWidgets, AuditionFlashFadesOutInThirtySevenTicks)
{
    auto& pad = editor().auditionPad;
    // Each tick asks this whether a button is still down. Answering no keeps the test independent
    // of the machine's real mouse.
    pad.mouseButtonsHeld = [] { return false; };
    MouseGestures m (pad);
    m.click ({ (float) pad.getWidth() / 2.0f, 10.0f });
    ASSERT_EQ (pad.flash, 1.0f);
    // The flash must still be above zero after 36 ticks and exactly 0 after the 37th, so the last
    // step may not overshoot below zero. The pad then stops ticking.
    for (int tick = 1; tick <= 36; ++tick)
    {
        pad.tick();
        ASSERT_GT (pad.flash, 0.0f) << "tick " << tick;
    }
    pad.tick();
    EXPECT_EQ (pad.flash, 0.0f);
    EXPECT_FALSE (pad.ticking());
}

TEST_F (SmallWidgets, AuditionCatchesALostReleaseAndASecondPressReleasesFirst)
{
    auto& pad = editor().auditionPad;
    int presses = 0, releases = 0;
    // Counting replaces the pad's usual callbacks, so no hit reaches the processor from here on.
    pad.onPress = [&] { ++presses; };
    pad.onRelease = [&] { ++releases; };
    bool buttonDown = true;
    pad.mouseButtonsHeld = [&] { return buttonDown; };
    MouseGestures m (pad);

    m.press ({ (float) pad.getWidth() / 2.0f, 10.0f });
    pad.tick();
    EXPECT_EQ (releases, 0) << "still held";
    buttonDown = false; // the host swallowed the release
    // The tick notices that the pad is held while no button is down, and does the release the
    // mouse never delivered.
    pad.tick();
    EXPECT_EQ (releases, 1);

    buttonDown = true;
    m.press ({ (float) pad.getWidth() / 2.0f, 10.0f });
    m.press ({ (float) pad.getWidth() / 2.0f, 10.0f }); // its release was lost
    // Of the three presses, the tick released the first and the third press released the second
    // before starting its own. The third is still held, which leaves two releases.
    EXPECT_EQ (presses, 3);
    EXPECT_EQ (releases, 2);
}

TEST_F (SmallWidgets, AuditionTakesPressesOnItsKnobAndWordOnly)
{
    auto& pad = editor().auditionPad;
    // The knob's area runs from 13 left of the middle up to but not including 13 right of it, and
    // reaches a little above the pad. The word takes the full width of the bottom 12 rows. A
    // height over 30 keeps row 10 clear of that band, so those checks concern the knob alone.
    const int mid = pad.getWidth() / 2, h = pad.getHeight();
    ASSERT_GT (h, 30);
    EXPECT_TRUE (pad.hitTest (mid, 10));
    EXPECT_TRUE (pad.hitTest (mid - 13, -2));
    EXPECT_FALSE (pad.hitTest (mid + 13, 10));
    EXPECT_FALSE (pad.hitTest (mid - 20, 10)) << "beside the knob clicks fall through";
    EXPECT_TRUE (pad.hitTest (0, h - 12));
    EXPECT_FALSE (pad.hitTest (0, h - 13));
}

TEST_F (SmallWidgets, LevelSnapsToZeroWithinOneDecibel)
{
    auto& level = editor().levelKnob;
    // The snap covers values strictly less than 1 dB from zero: 0.99 below snaps, while exactly
    // 1.0 stays as it is.
    EXPECT_EQ (level.snapValue (0.8, juce::Slider::absoluteDrag), 0.0);
    EXPECT_EQ (level.snapValue (-0.99, juce::Slider::absoluteDrag), 0.0);
    EXPECT_EQ (level.snapValue (1.0, juce::Slider::absoluteDrag), 1.0);
    EXPECT_EQ (level.snapValue (-4.5, juce::Slider::absoluteDrag), -4.5);
}

TEST_F (SmallWidgets, UndoActsOnAReleaseInsideTheIconWhileEnabled)
{
    auto& undo = editor().undoButton;
    int undos = 0;
    undo.onClick = [&] { ++undos; };
    MouseGestures m (undo);
    undo.enabled = false;
    m.click ({ 5, 5 });
    EXPECT_EQ (undos, 0) << "nothing to undo";
    undo.enabled = true;
    m.press ({ 5, 5 });
    // A click needs both ends on the icon. The press was good, but the release at x 30 lies
    // outside, so the count stays 0.
    m.release ({ 30, 5 });
    EXPECT_EQ (undos, 0) << "dragged off the icon";
    m.click ({ 5, 5 });
    EXPECT_EQ (undos, 1);
}

TEST_F (SmallWidgets, OnlyPressesInTheEditorsOwnWindowCountAsUserInput)
{
    auto& e = editor();
    e.nowMs = [] { return 5000.0; };
    // A time far in the past that no clock here returns, so any recorded input shows as a change.
    e.lastUserInputMs = -1.0e9;

    juce::Component hostWindow; // another top-level window, such as a host's
    hostWindow.setBounds (0, 0, 50, 50);
    // The watch tells windows apart by the component the event happened on. This one is not inside
    // the editor, so neither its press nor its release may record a time.
    e.userInputWatch.mouseDown (kelvotest::mouseAt (hostWindow, { 5, 5 }));
    e.userInputWatch.mouseUp (kelvotest::mouseAt (hostWindow, { 5, 5 }));
    EXPECT_EQ (e.lastUserInputMs, -1.0e9);

    e.userInputWatch.mouseUp (kelvotest::mouseAt (e.levelKnob, { 5, 5 }));
    EXPECT_EQ (e.lastUserInputMs, 5000.0);
    // The clock moves on before the pointer does, so a wrongly recorded move would read 6000
    // instead of 5000.
    e.nowMs = [] { return 6000.0; };
    e.userInputWatch.mouseMove (kelvotest::mouseAt (e.levelKnob, { 6, 5 }));
    EXPECT_EQ (e.lastUserInputMs, 5000.0) << "a move is no edit";
    // The wheel has no movement in it; the event alone counts as input.
    juce::MouseWheelDetails wheel {};
    e.userInputWatch.mouseWheelMove (kelvotest::mouseAt (e.presetMenu, { 1, 1 }), wheel);
    EXPECT_EQ (e.lastUserInputMs, 6000.0) << "the editor's own popups live in its window";
}

TEST_F (SmallWidgets, HoverLabelsAndTipCardsDrawOnlyWhileShown)
{
    auto& e = editor();
    auto& hint = e.exportHint;
    // With no width there would be no pixels to look at, and the check that nothing is painted
    // would pass without proving anything.
    ASSERT_GT (hint.getWidth(), 0);
    // The hint is driven by the hover amount of the handle it describes, not by one of its own.
    e.exportHandle.getProperties().set ("hover", 0.0);
    EXPECT_FALSE (paintsAnything (hint));
    e.exportHandle.getProperties().set ("hover", 1.0);
    EXPECT_TRUE (paintsAnything (hint));

    auto& card = e.tips[3];
    // Sized by hand so the card has an area to paint on, whatever the layout has given it.
    card.setSize (120, 40);
    card.fade = 0.0f;
    EXPECT_FALSE (paintsAnything (card));
    card.fade = 1.0f;
    EXPECT_TRUE (paintsAnything (card));
}

TEST_F (SmallWidgets, ATipCardHalfFadedInSitsOneAndAHalfUnitsLow)
{
    auto& card = editor().tips[3];
    const auto size = OrvaneLookAndFeel::tipSize (card.lines);
    // The 6 extra units of height leave room for the card to sit lower while it fades in, so its
    // bottom is not cut off.
    card.setSize (size.getWidth(), size.getHeight() + 6);
    // Painted at 4x, the card's top edge is the first row whose middle pixel is mostly covered.
    const auto topEdge = [&card] (float fade)
    {
        card.fade = fade;
        juce::Image image (juce::Image::ARGB, card.getWidth() * 4, card.getHeight() * 4, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (4.0f));
            card.paint (g);
        }
        const int x = image.getWidth() / 2;
        // Sampled inside the card at the current fade, because a half-faded card is fainter all
        // over. The edge is then the first row with at least half of this alpha: if the inside
        // reads 128, the limit is 64. A fixed limit would move the edge with the fade.
        const int full = image.getPixelAt (x, image.getHeight() / 3).getAlpha();
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() * 2 >= full)
                return y;
        return -1;
    };
    EXPECT_EQ (topEdge (0.5f) - topEdge (1.0f), 6) << "1.5 units at 4 pixels a unit";
}
