/*
 * Tests the synthesis page by itself, without an editor around it: which parts act in which state,
 * what the status line says and which pixels are painted. Clicks go to the centre of a part looked
 * up by id in the page's own layout, so they follow the buttons wherever the labels push them. The
 * page reports through callbacks that the fixture merely counts or records, and the tests set the
 * sound's name, busy and saved by hand to bring about each state.
 */
#include <gtest/gtest.h>

#include "support/MouseGestures.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/panels/SynthPage.h"

namespace
{
using kelvotest::MouseGestures;

// A page as the editor lays it over the sample editor, open on a track, with every callback counted.
class SynthPageView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.setBounds (0, 0, 440, 104);
        // Zero opens the page on the first track; -1 is the closed state.
        page.track = 0;
        page.onMake = [this] (bool vary) { (vary ? tweaks : makes)++; };
        page.onPreview = [this] { previews++; };
        page.onSave = [this] { saves++; };
        page.onUse = [this] { uses++; };
        page.onCancel = [this] { cancels++; };
        page.onKindChanged = [this] (int kind) { kinds.push_back (kind); };
    }
    // The layout is asked for on every call because it changes with kindsShown. An unknown id
    // fails the test but does not stop it, and the origin is returned.
    juce::Point<float> centreOf (const juce::String& id)
    {
        for (const auto& part : page.layout())
            if (part.id == id)
                return part.area.getCentre();
        ADD_FAILURE() << "no part " << id;
        return {};
    }
    // Cancel and the kind chips are left out, so the tests that need them click them separately.
    void pressAll()
    {
        for (const auto* id : { "new", "vary", "preview", "save", "use" })
            mouse.click (centreOf (id));
    }
    juce::Colour pixelAt (int x, int y)
    {
        // Each call renders the page anew, so a field changed just before is already in the
        // picture.
        const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (x, y);
    }

    SynthPage page;
    // Must stay below page, since members are initialised in the order of declaration and this one
    // takes the page.
    MouseGestures mouse { page };
    int makes = 0, tweaks = 0, previews = 0, saves = 0, uses = 0, cancels = 0;
    std::vector<int> kinds;
};

TEST_F (SynthPageView, ButtonRowsFollowTheirLabelsAndChipsOnlyOnTracksWithoutAKind)
{
    auto parts = page.layout();
    ASSERT_EQ (parts.size(), 6u);
    EXPECT_EQ (parts[0].id, "new");
    EXPECT_EQ (parts[0].area.getX(), 8.0f);
    EXPECT_EQ (parts[0].area.getY(), 38.0f);
    EXPECT_EQ (parts[1].area.getX(), parts[0].area.getRight() + 6.0f);
    // The gap is 14 px before the third button, against 6 px between the first two.
    EXPECT_EQ (parts[2].area.getX(), parts[1].area.getRight() + 14.0f);
    EXPECT_EQ (parts[3].id, "save");
    EXPECT_EQ (parts[3].area.getY(), 81.0f);
    EXPECT_EQ (parts[5].area.getX(), parts[4].area.getRight() + 6.0f);
    for (const auto& part : parts)
    {
        EXPECT_EQ (part.area.getHeight(), 15.0f);
        EXPECT_GT (part.area.getWidth(), 14.0f) << part.id;
    }

    page.kindsShown = true;
    parts = page.layout();
    // The six chips come first in the list and move every button's index up by six.
    ASSERT_EQ (parts.size(), 12u);
    EXPECT_EQ (parts[0].id, "kind0");
    EXPECT_EQ (parts[0].label, "KICK");
    EXPECT_EQ (parts[0].area.getX(), 10.0f);
    EXPECT_EQ (parts[5].label, "FM");
    for (int n = 1; n < 6; ++n)
        EXPECT_EQ (parts[(size_t) n].area.getX(), parts[(size_t) n - 1].area.getRight() + 3.0f);
    // Right and bottom edges lie outside a part.
    const auto chip = parts[0].area;
    EXPECT_EQ (page.partAt (chip.getTopLeft()), "kind0");
    EXPECT_EQ (page.partAt ({ chip.getX(), chip.getBottom() }), "");
}

TEST_F (SynthPageView, WithNoSoundOnlyMakeNewCancelChipsAndEscapeAct)
{
    page.kindsShown = true;
    pressAll();
    EXPECT_EQ (makes, 1);
    EXPECT_EQ (tweaks + previews + saves + uses, 0);
    // False hands the key back as unhandled, since there is no sound to use yet.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    mouse.click (centreOf ("cancel"));
    // One from Escape and one from the button.
    EXPECT_EQ (cancels, 2);
    mouse.click (centreOf ("kind4"));
    EXPECT_EQ (page.kind, 4);
    // A chip click both changes the page's own kind and reports it through the callback.
    EXPECT_EQ (kinds, std::vector<int> { 4 });
    // Escape with a modifier is someone else's.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST_F (SynthPageView, WhileBusyOnlyPreviewCancelAndChipsAct)
{
    page.kindsShown = true;
    // With a sound present, only busy can be what holds the buttons back.
    page.soundName = "Syn Kick 1234";
    page.busy = true;
    pressAll();
    EXPECT_EQ (makes + tweaks + saves + uses, 0);
    EXPECT_EQ (previews, 1);
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    mouse.click (centreOf ("kind2"));
    EXPECT_EQ (page.kind, 2);
    EXPECT_EQ (page.statusText(), juce::String::fromUTF8 ("Synthesizing\xe2\x80\xa6"));

    page.busy = false;
    pressAll();
    EXPECT_EQ (makes, 1);
    EXPECT_EQ (tweaks, 1);
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (uses, 1);
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return does the same as the use button, hence the second count.
    EXPECT_EQ (uses, 2);

    page.saved = true;
    mouse.click (centreOf ("save"));
    EXPECT_EQ (saves, 1) << "a saved sound is not saved again";
}

TEST_F (SynthPageView, PreviewLightsForTheSoundsLengthWithinLimits)
{
    page.soundName = "Syn Snare 2000";
    struct Case
    {
        float seconds, lit;
    };
    // The light lasts as long as the sound, held between 0.15 and 2.5 seconds: 0.05 is raised to
    // 0.15, 0.8 stays and 4 is cut to 2.5. The flash is 0.07 for all three.
    for (const auto& c : { Case { 0.05f, 0.15f }, Case { 0.8f, 0.8f }, Case { 4.0f, 2.5f } })
    {
        page.soundSeconds = c.seconds;
        mouse.click (centreOf ("preview"));
        EXPECT_FLOAT_EQ (page.pulse, c.lit) << c.seconds;
        EXPECT_FLOAT_EQ (page.flash, 0.07f);
        EXPECT_TRUE (page.isTimerRunning());
    }
    // The timer is stepped by hand, starting from the 2.5 seconds of the last case. The limit of
    // 200 ticks ends the loop should the timer never stop.
    for (int tick = 0; tick < 200 && page.isTimerRunning(); ++tick)
        page.timerCallback();
    EXPECT_FALSE (page.isTimerRunning());
    // An exact comparison, so both countdowns must stop at zero and not run below it.
    EXPECT_EQ (page.pulse, 0.0f);
    EXPECT_EQ (page.flash, 0.0f);
}

TEST_F (SynthPageView, StatusNamesTheSoundAndWhereItWasSaved)
{
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    EXPECT_EQ (page.statusText(), "Press MAKE NEW.");
    page.soundName = "Syn Kick 1234";
    EXPECT_EQ (page.statusText(), "SYN KICK 1234" + dot + "NOT SAVED: stored in this project only");
    page.saved = true;
    // With no saved folder set, the folder name comes from the kind, and 3 reads Closed hh. Once
    // savedFolder is set it takes precedence.
    page.kind = 3;
    EXPECT_EQ (page.statusText(),
               "SYN KICK 1234" + dot +
                   juce::String::fromUTF8 ("SAVED to Library \xe2\x80\xba Synthesized \xe2\x80\xba Closed hh"));
    // After a chip change the status names the folder the file really went to.
    page.savedFolder = "Kick";
    EXPECT_TRUE (page.statusText().endsWith (juce::String::fromUTF8 ("\xe2\x80\xba Kick")));
}

TEST_F (SynthPageView, PaintsTheCardOnlyWhileOpenAndTheDotSaysSavedOrNot)
{
    // Null brings back JUCE's built-in look, so the colours do not depend on one that an earlier
    // test installed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_EQ (pixelAt (200, 50), juce::Colour (0xff0e0e0e));
    EXPECT_EQ (pixelAt (200, 1).getAlpha(), 0) << "a 3 px margin at the top";

    auto dot = [this] { return pixelAt (16, 67); };
    EXPECT_LT (dot().getBrightness(), 0.3f) << "no sound: a faint dot over the dark bar";
    page.soundName = "Syn Kick 1234";
    EXPECT_EQ (dot(), juce::Colour (0xffffa000));
    page.saved = true;
    EXPECT_EQ (dot(), juce::Colour (0xff3aaebf));

    page.track = -1;
    EXPECT_EQ (pixelAt (200, 50).getAlpha(), 0) << "closed, the page draws nothing";
}
} // namespace
