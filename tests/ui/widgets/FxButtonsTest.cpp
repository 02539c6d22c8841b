/*
 * Drives the editor's small painted buttons with simulated mouse gestures and checks both the
 * state they leave behind and the pixels they paint. Gestures use the button's own coordinates,
 * and results are read back from the editor: the chosen effect page, the synth page's track, the
 * selected track and the label texts. Drawing is checked by painting one component into a blank
 * image and reading its pixels, so colours and alpha are compared without a screen. The chosen
 * page changes at once on a click while the drawer slides after it, so a test that looks at the
 * drawer's visibility lets the window settle first.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

// The small buttons around the effects drawer and the sample view: the SYNTHESIZE word, the effect names, the
// drawer's title and its track arrows.

namespace
{
using kelvotest::MouseGestures;

class FxButtons : public kelvotest::EditorTest
{
protected:
    // Calls paint directly, so the image holds the component's own drawing and none of its
    // children's. The image starts cleared, which makes every nonzero alpha the work of that one
    // call.
    static juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }
    // The strongest alpha of any pixel: how bright the drawing is at its most opaque.
    static int peakAlpha (const juce::Image& image)
    {
        // An image with nothing drawn on it gives 0, so a missing drawing reads as the darkest
        // one.
        int peak = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                peak = std::max (peak, (int) image.getPixelAt (x, y).getAlpha());
        return peak;
    }
};
} // namespace

//==============================================================================
TEST_F (FxButtons, SynthesizeWordOpensThePageAndClosesItAgain)
{
    // The page has no separate open flag here: its track is the one it edits, and -1 means closed.
    // The same click must toggle, and the word's lit state has to follow the page both ways.
    auto& word = editor().synthButton;
    MouseGestures m (word);
    m.click ({ 11.0f, 11.0f });
    EXPECT_EQ (editor().synthPage.track, 0);
    EXPECT_TRUE (word.on);
    m.click ({ 11.0f, 11.0f });
    EXPECT_EQ (editor().synthPage.track, -1);
    EXPECT_FALSE (word.on);
}

TEST_F (FxButtons, SynthesizeWordIgnoresAReleaseOffIt)
{
    auto& word = editor().synthButton;
    int clicks = 0;
    // Replacing the callback counts clicks without opening the page, so each case meets the word
    // in the same unlit state.
    word.onClick = [&] { ++clicks; };
    MouseGestures m (word);
    // The press always lands at 11, 11 and only the release point varies. The accepted area is
    // half open, from 0 up to but not including 22 on both axes: 21.9 still clicks, 22.0 does not.
    const struct
    {
        juce::Point<float> at;
        int expected;
    } cases[] = { { { 0.0f, 0.0f }, 1 },  { { 21.9f, 21.9f }, 1 }, { { 22.0f, 5.0f }, 0 },
                  { { 5.0f, 22.0f }, 0 }, { { -1.0f, 5.0f }, 0 },  { { 60.0f, 60.0f }, 0 } };
    for (const auto& c : cases)
    {
        clicks = 0;
        m.press ({ 11.0f, 11.0f });
        m.release (c.at);
        EXPECT_EQ (clicks, c.expected) << c.at.x << ", " << c.at.y;
    }
}

TEST_F (FxButtons, SynthesizeWordBrightensWithHoverAndStaysLitWhileOpen)
{
    auto& word = editor().synthButton;
    // The hover amount is a property from 0 to 1 that paint reads, so setting it by hand gives
    // both ends of the fade without waiting for an animation.
    word.getProperties().set ("hover", 0.0);
    const int rest = peakAlpha (paintOf (word));
    word.getProperties().set ("hover", 1.0);
    const int hovered = peakAlpha (paintOf (word));
    // At rest the peak is 0x61, or 97, and full brightness is 255, a gap of 158. The margin of 100
    // proves a clear change while leaving room for softened glyph edges.
    EXPECT_GT (hovered, rest + 100) << "rest " << rest;
    EXPECT_NEAR (rest, 0x61, 2);

    // Hover goes back to 0 first, so the brightness measured next can only come from the lit
    // state.
    word.getProperties().set ("hover", 0.0);
    word.on = true;
    EXPECT_EQ (peakAlpha (paintOf (word)), hovered) << "lit reads as full brightness whatever the hover";
    EXPECT_EQ (WordButton::colourAt (1.0f), juce::Colour (0xffdddddd));
    EXPECT_EQ (WordButton::colourAt (0.0f).getAlpha(), 0x61);
}

//==============================================================================
// The effect names choose the drawer's page; a click on the chosen one closes the page.
TEST_F (FxButtons, ClickingTheLitNameClosesThePageAndAgainReopensIt)
{
    auto& e = editor();
    e.setMode (1);
    window->settle();
    // These are assertions because the next click closes the page only if page 0 is already
    // chosen; from any other start it would choose it instead.
    ASSERT_EQ (e.fxPage, 0);
    ASSERT_TRUE (e.fxDrawer.isVisible());
    MouseGestures delay (e.fxNames[0]);

    delay.click ({ 20.0f, 8.0f });
    // The page is -1 as soon as the click ends. The drawer is still sliding then, so its
    // visibility is not checked until the window has settled.
    EXPECT_EQ (e.fxPage, -1);
    for (auto& name : e.fxNames)
        EXPECT_FALSE (name.selected) << name.name();
    window->settle();
    EXPECT_FALSE (e.fxDrawer.isVisible()) << "the drawer slides shut";
    // The drawer keeps its last page while it shuts, so the content does not vanish or change
    // during the slide. The editor's page and the drawer's page therefore differ while closed: -1
    // against 0.
    EXPECT_EQ (e.fxDrawer.page, 0) << "still holding the delay page";
    EXPECT_FALSE (e.fxNames[0].selected) << "the animation keeps the names dark";

    delay.click ({ 20.0f, 8.0f });
    EXPECT_EQ (e.fxPage, 0);
    EXPECT_TRUE (e.fxNames[0].selected);
    window->settle();
    EXPECT_TRUE (e.fxDrawer.isVisible());
    EXPECT_EQ (e.fxDrawer.page, 0);
}

TEST_F (FxButtons, NamesChooseTheirOwnPagesInTheirColumns)
{
    auto& e = editor();
    e.setMode (1);
    window->settle();
    // Left to right the strip reads DELAY, REVERB, EQ, DRIVE; each name opens its own page.
    const int pageOfColumn[] = { 0, 1, 3, 2 };
    // Clicking DELAY first would close page 0 rather than choose it. By the last turn DRIVE is
    // chosen, so the click on DELAY is a real choice.
    for (int column : { 1, 2, 3, 0 }) // DELAY, already chosen, last
    {
        auto& name = e.fxNames[pageOfColumn[column]];
        EXPECT_EQ (name.column, column);
        MouseGestures (name).click ({ 20.0f, 8.0f });
        EXPECT_EQ (e.fxPage, name.page);
        EXPECT_EQ (e.fxDrawer.page, name.page);
        // Exactly one name may be lit, so the previous choice has to go dark in the same click.
        for (auto& other : e.fxNames)
            EXPECT_EQ (other.selected, &other == &name) << other.name();
    }
}

TEST_F (FxButtons, ANameReleasedOffItChoosesNothing)
{
    auto& e = editor();
    MouseGestures reverb (e.fxNames[1]);
    reverb.press ({ 20.0f, 8.0f });
    reverb.release ({ 44.0f, 8.0f }); // just past its right edge, over DELAY's neighbour
    EXPECT_EQ (e.fxPage, 0);
    EXPECT_FALSE (e.fxNames[1].selected);
}

TEST_F (FxButtons, PressingASendShowsItsPageEvenWhenChosen)
{
    auto& e = editor();
    e.setMode (1);
    for (int twice = 0; twice < 2; ++twice)
    {
        // The press goes straight to the listener with an event placed on the knob, so no drag
        // starts and no value changes. The second round finds page 1 already chosen and must keep
        // it, unlike a click on the name, which would close it.
        e.pressOpens[1].mouseDown (kelvotest::mouseAt (e.reverbKnob, { 12.0f, 12.0f }));
        EXPECT_EQ (e.fxPage, 1);
        EXPECT_TRUE (e.fxNames[1].selected);
        EXPECT_EQ (e.fxDrawer.page, 1);
    }
    // From no page at all, the EQ switch opens the EQ page.
    MouseGestures (e.fxNames[1]).click ({ 20.0f, 8.0f });
    // The click on the chosen REVERB name has to close the page first, or the switch would be
    // tested from page 1 instead of from none.
    ASSERT_EQ (e.fxPage, -1);
    e.pressOpens[3].mouseDown (kelvotest::mouseAt (e.eqButton, { 12.0f, 12.0f }));
    EXPECT_EQ (e.fxPage, 3);
    EXPECT_EQ (e.fxDrawer.page, 3);
}

TEST_F (FxButtons, ATurningSendShowsItsValueInItsNamesPlace)
{
    auto& e = editor();
    auto& delay = e.fxNames[0];
    // A chosen name has its own text colour, so the selection is cleared by hand to read the
    // resting and hovered colours of an unchosen one.
    delay.selected = false;
    EXPECT_EQ (delay.shownText(), "DELAY");
    const auto rest = delay.textColour (0.0f);
    EXPECT_LT (rest.getAlpha(), 0xff);
    EXPECT_GT (delay.textColour (1.0f).getAlpha(), rest.getAlpha()) << "brighter under the pointer";

    e.updateDelayLabel (true);
    EXPECT_NE (delay.shownText(), "DELAY");
    // The name borrows the label's text instead of formatting the value itself, so the two cannot
    // disagree. Passing false gives the place back to the name.
    EXPECT_EQ (delay.shownText(), e.delayLabel.getText());
    EXPECT_EQ (delay.textColour (0.0f), juce::Colour (0xffedddbc));
    e.updateDelayLabel (false);
    EXPECT_EQ (delay.shownText(), "DELAY");
    EXPECT_EQ (e.fxNames[3].shownText(), "EQ");
}

TEST_F (FxButtons, TheChosenNameIsFilledAndTheOthersOnlyOutlined)
{
    auto& e = editor();
    e.setMode (1);
    window->settle();
    const auto accent = FxNameButton::accent();
    const auto filled = [&] (int page)
    {
        // A pixel inside the strip, clear of the text.
        const auto c = paintOf (e.fxNames[page]).getPixelAt (3, 3);
        // Only opacity and the red channel are compared, with 2 levels of slack for rounding. An
        // outlined name fails on one or the other at this pixel.
        return c.getAlpha() == 0xff && std::abs (c.getRed() - accent.getRed()) <= 2;
    };
    EXPECT_TRUE (filled (0));
    for (int page : { 1, 2, 3 })
        EXPECT_FALSE (filled (page)) << page;
    // The strip's outline joins across the four: every name draws its top edge.
    for (auto& name : e.fxNames)
        EXPECT_GT (paintOf (name).getPixelAt (20, 0).getAlpha(), 0) << name.name();
}

//==============================================================================
// The arrows step through the tracks in the tabs' order, wrapping at both ends.
TEST_F (FxButtons, ArrowsFollowTheTabOrderAndWrap)
{
    auto& e = editor();
    // The tab order is 0, 3, 1, 2, 4, 5, 6, 7, which is not numeric: from track 3 the previous is
    // 0 and the next is 1. Track 0 wraps back to 7, and 7 wraps on to 0.
    const struct
    {
        int track, previous, next;
    } cases[] = {
        { 0, 7, 3 }, { 3, 0, 1 }, { 1, 3, 2 }, { 2, 1, 4 }, { 4, 2, 5 }, { 5, 4, 6 }, { 6, 5, 7 }, { 7, 6, 0 }
    };
    for (const auto& c : cases)
    {
        e.setInstrument (c.track);
        MouseGestures (e.fxPrev).press ({ 8.0f, 8.0f });
        EXPECT_EQ (e.selectedTrack(), c.previous) << "previous of " << c.track;
        // The first arrow has moved the selection, so the track is set again before the second is
        // tried. The arrows act on the press, with no release needed.
        e.setInstrument (c.track);
        MouseGestures (e.fxNext).press ({ 8.0f, 8.0f });
        EXPECT_EQ (e.selectedTrack(), c.next) << "next of " << c.track;
    }
}

TEST_F (FxButtons, ArrowsLightUnderThePointer)
{
    auto& arrow = editor().fxNext;
    const auto amberPixels = [&]
    {
        const auto image = paintOf (arrow);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Amber means strong red with little blue, and the alpha limit drops faint edge
                // pixels. A light grey such as dddddd fails both colour limits.
                count += c.getAlpha() > 0x40 && c.getRed() > 0xe0 && c.getBlue() < 0x40 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ (amberPixels(), 0);
    arrow.mouseEnter (kelvotest::mouseAt (arrow, { 8.0f, 8.0f }));
    EXPECT_TRUE (arrow.hover);
    EXPECT_GT (amberPixels(), 4);
    arrow.mouseExit (kelvotest::mouseAt (arrow, { 30.0f, 8.0f }));
    EXPECT_FALSE (arrow.hover);
    EXPECT_EQ (amberPixels(), 0);
}

TEST_F (FxButtons, ChevronsOpenTowardsTheirOwnSide)
{
    // With the centre at x 8 and the left edge at 6.75, the mirrored shape ends at 9.25. Both
    // directions share these bounds, so the bounds alone cannot show which way a chevron points.
    const auto left = FxArrow::chevron ({ 8.0f, 8.0f }, true).getBounds();
    const auto right = FxArrow::chevron ({ 8.0f, 8.0f }, false).getBounds();
    EXPECT_FLOAT_EQ (left.getX(), 6.75f);
    EXPECT_FLOAT_EQ (left.getHeight(), 7.0f);
    EXPECT_EQ (left, right) << "mirrored about the centre";
    // The tip: the point at the centre's height lies on the pointing side.
    const auto path = FxArrow::chevron ({ 8.0f, 8.0f }, true);
    juce::Path::Iterator it (path);
    // The first step reads the path's starting point and the second reads the end of its first
    // line, which is the tip. A chevron pointing right would have 9.25 there.
    it.next();
    it.next();
    EXPECT_FLOAT_EQ (it.x1, 6.75f);
    EXPECT_FLOAT_EQ (it.y1, 8.0f);
}

TEST_F (FxButtons, HeaderNamesTheTrackByItsTabNumberInCapitals)
{
    auto& e = editor();
    // The number shown is the tab's position, not the track's index: track 3 sits in the second
    // tab and reads TRACK 2. The escaped bytes are a middle dot in UTF-8. The last case stops
    // after the dot, so it checks the number alone.
    const struct
    {
        int track;
        const char* text;
    } cases[] = { { 0, "TRACK 1 \xc2\xb7 KICK" }, { 3, "TRACK 2 \xc2\xb7 SNARE" }, { 1, "TRACK 3 \xc2\xb7 " } };
    for (const auto& c : cases)
    {
        e.setInstrument (c.track);
        window->step();
        EXPECT_TRUE (e.fxHeader.text.startsWith (juce::String::fromUTF8 (c.text))) << e.fxHeader.text;
    }
}

//==============================================================================
// The OUTPUT label reads the master volume in whole dB while it moves and "MASTER" at rest.
TEST_F (FxButtons, OutputLabelReadsWholeDecibelsWhileDraggedAndMasterAtRest)
{
    auto& e = editor();
    EXPECT_EQ (e.outputLabel.getText(), "MASTER");
    setParam ("masterVolume", -6.0f);
    EXPECT_EQ (e.outputLabel.getText(), "MASTER") << "a change with no drag leaves it at rest";

    // The drag callbacks are called directly. Between start and end the label shows the live value
    // in the highlight colour; outside them parameter changes leave it alone.
    e.outputKnob.onDragStart();
    EXPECT_TRUE (e.outputLive);
    EXPECT_EQ (e.outputLabel.findColour (juce::Label::textColourId), juce::Colour (0xffedddbc));
    // Values round to the nearest whole dB and positive ones carry a plus: 2.6 gives +3, while 0.4
    // rounds to a plain 0 with no sign.
    const struct
    {
        float db;
        const char* text;
    } cases[] = { { 2.6f, "+3" }, { 0.4f, "0" }, { -60.0f, "-60" }, { 1.0f, "+1" }, { -12.0f, "-12" }, { 6.0f, "+6" } };
    for (const auto& c : cases)
    {
        setParam ("masterVolume", c.db); // as the master fader sets it: the knob follows its parameter
        EXPECT_EQ (e.outputLabel.getText(), c.text) << c.db;
    }

    e.outputKnob.onDragEnd();
    EXPECT_FALSE (e.outputLive);
    EXPECT_EQ (e.outputLabel.getText(), "MASTER");
    EXPECT_EQ (e.outputLabel.findColour (juce::Label::textColourId), juce::Colour (0xd1dddddd));
}
