/*
 * Drives a lone tab strip with synthetic mouse events, hand-moved time and direct calls, then
 * checks what it asks for, shows and saves. A press goes through the strip's position lookup and
 * comes out as a select, mute, solo or rename callback, which the fixture only writes down as
 * text. The strip's selected track therefore stays where the test put it, and a second slow click
 * on an unselected tab selects again. The gestures already learnt are kept in a settings file,
 * which the strip reads when it is made and which outlives it.
 */
#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "support/Sandbox.h"
#include "ui/InstrumentTabs.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/TabHint.h"

using kelvotest::click;
using kelvotest::rightClick;

namespace
{
// A strip at its design size with every request it makes recorded, on a clock the test moves.
class TabStrip : public ::testing::Test
{
protected:
    // The home folder is emptied before the strip is made, because a new strip reads the learnt
    // gestures from the settings file.
    void SetUp() override
    {
        kelvotest::Sandbox::clearHome();
        OrvaneLookAndFeel::createSharedTypefaces();
        open();
    }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    void open()
    {
        tabs = std::make_unique<InstrumentTabs>();
        tabs->setBounds (6, 34, 588, 16);
        parent.addAndMakeVisible (*tabs);
        parent.addChildComponent (hint);
        tabs->hint = &hint;
        tabs->clock = [this] { return seconds; };
        tabs->onSelect = [this] (int t) { requests.add ("select " + juce::String (t)); };
        tabs->onToggleMute = [this] (int t) { requests.add ("mute " + juce::String (t)); };
        tabs->onToggleSolo = [this] (int t) { requests.add ("solo " + juce::String (t)); };
        tabs->onRename = [this] (int t, const juce::String& text)
        { requests.add ("rename " + juce::String (t) + " " + text); };
        for (int t = 0; t < 8; ++t)
            tabs->names[t] = t < 6 ? "Kick" : "User";
    }

    // A click in the middle of a track's tab, after the given seconds.
    void clickTrack (int track, double after = 1.0)
    {
        // The default second is too long for a double-click; 0.3 s makes one and 0.4 s doesn't.
        seconds += after;
        // Tabs aren't in track order, so the track is turned into a position first: track 3 sits
        // at position 1, from x 74 to 147.
        const int p = InstrumentTabs::positionOf (track);
        click (*tabs, { (float) (InstrumentTabs::tabEdge (p) + InstrumentTabs::tabEdge (p + 1)) / 2.0f, 8.0f });
    }

    // Members are destroyed from the bottom up, so the strip goes while the hint it points to and
    // the parent of both still exist.
    juce::Component parent;
    TabHint hint;
    std::unique_ptr<InstrumentTabs> tabs;
    double seconds = 100.0;
    juce::StringArray requests;
};
} // namespace

TEST_F (TabStrip, TabsFollowTheirOrderWithEdgesAtHalfStepsRoundedAway)
{
    // Each tab is 588 / 8 = 73.5 wide: edge 1 at 73.5 becomes 74, edge 3 at 220.5 becomes 221.
    const int edges[] = { 0, 74, 147, 221, 294, 368, 441, 515, 588 };
    for (int p = 0; p <= 8; ++p)
        EXPECT_EQ (InstrumentTabs::tabEdge (p), edges[p]) << p;
    // A tab owns its left edge but not its right one, and x below 0 or from 588 on gives -1.
    const std::pair<float, int> cases[] = { { 0.0f, 0 },   { 73.9f, 0 },   { 74.0f, 1 },
                                            { 587.9f, 7 }, { 588.0f, -1 }, { -0.1f, -1 } };
    for (const auto& [x, position] : cases)
        EXPECT_EQ (InstrumentTabs::positionAt (x), position) << x;
    const int numbers[] = { 1, 3, 4, 2, 5, 6, 7, 8 };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (InstrumentTabs::displayNumber (t), numbers[t]) << t;
}

TEST_F (TabStrip, APressSelectsAnotherTrackAndMutesTheSelectedOne)
{
    // The first press lands on track 0 at position 0. The request isn't carried out, so track 3 is
    // still selected when the second press lands on its tab, and that press mutes.
    tabs->selected = 3;
    click (*tabs, { 73.9f, 8.0f });
    seconds += 1.0;
    click (*tabs, { 74.0f, 8.0f });
    EXPECT_EQ (requests, juce::StringArray ({ "select 0", "mute 3" }));
}

TEST_F (TabStrip, TheFirstMuteClickIsRememberedInTheSettingsFileOnce)
{
    const auto file = TabHint::settingsFile();
    EXPECT_EQ (file, kelvotest::Sandbox::appData().getChildFile ("Kelvo").getChildFile ("settings.xml"));
    clickTrack (0);
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KelvoSettings");
    EXPECT_EQ (xml->getStringAttribute ("tabGesturesUsed"), "1");

    // The strip still has the bit in memory, so the second mute has nothing new to save and the
    // file stays away.
    file.deleteFile();
    clickTrack (0);
    EXPECT_EQ (requests, juce::StringArray ({ "mute 0", "mute 0" }));
    EXPECT_FALSE (file.exists()) << "a gesture already learnt writes nothing";

    // A new strip reads what was learnt.
    TabHint::saveUsed (5);
    open();
    EXPECT_EQ (tabs->gesturesUsed, 5);
}

TEST_F (TabStrip, ASettingsFileOfAnotherRootKeepsItAndGainsTheMask)
{
    const auto file = TabHint::settingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<Other keep=\"yes\"><Child/></Other>");
    // The mask goes in as an attribute of the root that is there; a rewritten file would lose the
    // keep attribute and the child.
    TabHint::saveUsed (2);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Other");
    EXPECT_EQ (xml->getStringAttribute ("keep"), "yes");
    EXPECT_NE (xml->getChildByName ("Child"), nullptr);
    EXPECT_EQ (TabHint::loadUsed(), 2);

    file.replaceWithText ("not xml at all");
    EXPECT_EQ (TabHint::loadUsed(), 0);
}

TEST_F (TabStrip, ARightClickOnlySolosAndNeverHalvesADoubleClick)
{
    tabs->selected = 7;
    // x 560 is in the last tab, from 515 to 588, which is track 7. It can be renamed, so if the
    // right-click counted as the first half, the click 0.1 s later would open the name field
    // instead of muting.
    rightClick (*tabs, { 560.0f, 8.0f });
    seconds += 0.1;
    click (*tabs, { 560.0f, 8.0f });
    EXPECT_EQ (requests, juce::StringArray ({ "solo 7", "mute 7" }));
    EXPECT_EQ (tabs->renaming, -1);
    EXPECT_EQ (tabs->gesturesUsed, TabHint::kSoloClick | TabHint::kMuteClick);
}

TEST_F (TabStrip, DoubleClicksRenameOnlyTheUserTracks)
{
    // Track 6 not selected: select, then rename; no mute.
    clickTrack (6);
    clickTrack (6, 0.3);
    EXPECT_EQ (requests, juce::StringArray ({ "select 6" }));
    EXPECT_EQ (tabs->renaming, 6);
    EXPECT_TRUE (tabs->renameEditor->isVisible());
    EXPECT_EQ (tabs->renameEditor->getText(), "User");
    tabs->cancelRename();
    EXPECT_EQ (tabs->renaming, -1);

    // Track 7 selected: the second click undoes the first click's mute.
    requests.clear();
    tabs->selected = 7;
    clickTrack (7);
    clickTrack (7, 0.3);
    // The first click can't know that a second will follow and mutes at once; a second toggle puts
    // the mute back, so the rename leaves the sound as it was.
    EXPECT_EQ (requests, juce::StringArray ({ "mute 7", "mute 7" }));
    EXPECT_EQ (tabs->renaming, 7);
    tabs->cancelRename();

    // Too slow, or a track with a fixed name: no rename.
    requests.clear();
    tabs->selected = 0;
    clickTrack (6);
    clickTrack (6, 0.4);
    clickTrack (0, 0.1);
    clickTrack (0, 0.1);
    EXPECT_EQ (tabs->renaming, -1);
    EXPECT_EQ (requests, juce::StringArray ({ "select 6", "select 6", "mute 0", "mute 0" }));
}

TEST_F (TabStrip, ARenameKeepsFourteenCharactersCommitsOnReturnAndEscapeKeepsTheName)
{
    clickTrack (6);
    clickTrack (6, 0.2);
    ASSERT_EQ (tabs->renaming, 6);
    tabs->renameEditor->setText ({});
    // Text inserted at the caret passes the field's input limit as typing does, which setText
    // would skip. The fourteenth character is the r of more.
    tabs->renameEditor->insertTextAtCaret ("Snares and more hats");
    EXPECT_EQ (tabs->renameEditor->getText(), "Snares and mor");
    tabs->renameEditor->onReturnKey(); // what the editor's Return key calls
    EXPECT_EQ (requests.strings.getLast(), "rename 6 Snares and mor");
    EXPECT_EQ (tabs->renaming, -1);
    EXPECT_FALSE (tabs->renameEditor->isVisible());

    // Escape reports nothing; a press on another tab commits an open rename first.
    requests.clear();
    clickTrack (6);
    clickTrack (6, 0.2);
    tabs->renameEditor->onEscapeKey();
    EXPECT_EQ (tabs->renaming, -1);
    clickTrack (6);
    clickTrack (6, 0.2);
    clickTrack (2);
    EXPECT_EQ (requests, juce::StringArray ({ "select 6", "select 6", "rename 6 User", "select 2" }));
}

TEST_F (TabStrip, TheNameFieldLivesOnlyWhileARenameIsOpen)
{
    // A text field has the desktop poll the pointer while it exists (a timer of the desktop's own, a private
    // base): a strip at rest holds none.
    const auto desktopPollsThePointer = [] { return ((juce::Timer*) &juce::Desktop::getInstance())->isTimerRunning(); };
    // The field is released by a later message rather than inside its own key callback, so
    // messages must run before a test can see it gone.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
    EXPECT_EQ (tabs->renameEditor, nullptr);
    EXPECT_FALSE (desktopPollsThePointer());

    clickTrack (6);
    clickTrack (6, 0.2);
    ASSERT_NE (tabs->renameEditor, nullptr);
    EXPECT_TRUE (tabs->renameEditor->isVisible());
    tabs->renameEditor->onReturnKey();
    settle();
    EXPECT_EQ (tabs->renameEditor, nullptr) << "released once the rename ended";
    EXPECT_FALSE (desktopPollsThePointer());

    // A rename opened again before the last field went keeps that field.
    clickTrack (6);
    clickTrack (6, 0.2);
    tabs->renameEditor->onEscapeKey();
    // Escape has left a release waiting, and this rename starts before any message has run. When
    // the release comes up it must notice the open rename and leave the field alone.
    clickTrack (6);
    clickTrack (6, 0.2);
    settle();
    ASSERT_NE (tabs->renameEditor, nullptr);
    EXPECT_TRUE (tabs->renameEditor->isVisible());
    EXPECT_EQ (tabs->renaming, 6);
    tabs->cancelRename();
}

TEST_F (TabStrip, TheHintTeachesWhatIsLeftToLearn)
{
    const juce::String dot = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    EXPECT_EQ (tabs->hintText (0), "CLICK: MUTE" + dot + "RIGHT-CLICK: SOLO");
    EXPECT_EQ (tabs->hintText (6), "CLICK: MUTE" + dot + "RIGHT-CLICK: SOLO" + dot + "DOUBLE-CLICK: RENAME");
    // 3 is the mute bit 1 plus the solo bit 2; the rename bit 4 is still open, which matters only
    // to tracks 6 and 7.
    tabs->gesturesUsed = 3;
    EXPECT_EQ (tabs->hintText (0), "");
    EXPECT_EQ (tabs->hintText (7), "DOUBLE-CLICK: RENAME");
    tabs->gesturesUsed = 7;
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (tabs->hintText (t), "") << t;
}

TEST_F (TabStrip, TheHintShowsAfterARestAndStaysInsideTheWindow)
{
    tabs->mouseMove (kelvotest::mouseAt (*tabs, { 10.0f, 8.0f }, {}));
    ASSERT_EQ (tabs->hovered, 0);
    for (int frame = 0; frame < 47; ++frame) // 0.78 s
        tabs->animateHint (1.0 / 60.0);
    EXPECT_FLOAT_EQ (tabs->hintFade, 0.0f);
    for (int frame = 0; frame < 60; ++frame)
        tabs->animateHint (1.0 / 60.0);
    EXPECT_FLOAT_EQ (tabs->hintFade, 1.0f);
    EXPECT_TRUE (hint.isVisible());
    EXPECT_EQ (hint.getX(), 8) << "under the first tab, never left of 8";
    // The strip ends at 34 + 16 = 50, so the hint sits 3 below it.
    EXPECT_EQ (hint.getY(), 53);

    // A press fades it out.
    tabs->mouseDown (kelvotest::mouseAt (*tabs, { 10.0f, 8.0f }));
    for (int frame = 0; frame < 60; ++frame)
        tabs->animateHint (1.0 / 60.0);
    EXPECT_FLOAT_EQ (hint.alpha, 0.0f);
    EXPECT_FALSE (hint.isVisible());

    tabs->placeHint (7, "CLICK: MUTE  RIGHT-CLICK: SOLO  DOUBLE-CLICK: RENAME");
    // The strip ends at 6 + 588 = 594, so the limit of 592 keeps the hint 2 inside the last tab's
    // edge.
    EXPECT_EQ (hint.getRight(), 592) << "under the last tab, never right of 592";
}

TEST_F (TabStrip, TheStripDrawsSelectionMuteSoloAndProblems)
{
    const auto paint = [this] (const juce::String& name)
    {
        juce::Image image (juce::Image::ARGB, 588 * 2, 16 * 2, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff131416));
        g.addTransform (juce::AffineTransform::scale (2.0f));
        tabs->paintEntireComponent (g, false);
        kelvotest::writeSnapshot (image, name);
        return image;
    };
    // The left part of a track's badge, beside its number.
    const auto badgeAt = [this] (const juce::Image& image, int track)
    {
        // Badge and name are centred in the tab together, with 15 for the badge and its gap. For
        // track 3, x0 is 74 and w is 73; a name 25 wide gives 74 + 16.5 + 1 = 91.5, so column 183
        // in the doubled image. This repeats the strip's layout, and a change there must be made
        // here too.
        const int p = InstrumentTabs::positionOf (track);
        const int x0 = InstrumentTabs::tabEdge (p), w = InstrumentTabs::tabEdge (p + 1) - x0;
        const auto font = OrvaneLookAndFeel::rubikFont (10.0f);
        const float nw = OrvaneLookAndFeel::textWidth (
            font, OrvaneLookAndFeel::fitText (font, tabs->names[track].toUpperCase(), (float) w - 21.0f));
        return image.getPixelAt ((int) (2.0f * ((float) x0 + ((float) w - 15.0f - nw) / 2.0f + 1.0f)), 16);
    };
    tabs->selected = 3;
    tabs->muted[1] = true;
    tabs->problem[5] = true;
    tabs->flash[6] = 1.0f;
    const auto plain = paint ("instrument-tabs.png");
    EXPECT_EQ (badgeAt (plain, 3).getARGB(), 0xffffa000u) << "selected: amber";
    EXPECT_GT (badgeAt (plain, 6).getBrightness(), 0.85f) << "just triggered: near white";
    EXPECT_GT (badgeAt (plain, 5).getRed(), badgeAt (plain, 5).getGreen() + 60) << "a missing sample: red";
    EXPECT_LT (badgeAt (plain, 1).getBrightness(), badgeAt (plain, 2).getBrightness()) << "muted: grey";

    tabs->soloed[4] = tabs->muted[4] = true;
    const auto soloed = paint ("instrument-tabs-solo.png");
    EXPECT_EQ (badgeAt (soloed, 4).getARGB(), 0xff3aaebfu) << "soloed: teal, muted or not";
    EXPECT_EQ (badgeAt (soloed, 3).getARGB(), 0xff6e6e6eu)
        << "silenced by another's solo: grey, selected at full alpha";
}

// A trigger's flash or a hover repaints one tab's area; what the strip draws there, at the window's 4/3 scale and
// next to the selected tab or the strip's ends, matches a paint of the whole strip.
TEST_F (TabStrip, OneTabsAreaDrawsWhatTheWholeStripDrawsThere)
{
    constexpr float kScale = 4.0f / 3.0f;
    // A path cut by the clip sums its coverage a level apart now and then: more is a different picture.
    const auto apart = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2 ||
               std::abs (a.getBlue() - b.getBlue()) > 2 || std::abs (a.getAlpha() - b.getAlpha()) > 2;
    };
    const int w = juce::roundToInt (588 * kScale), h = juce::roundToInt (16 * kScale);
    const auto paintOver = [&] (juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        // The clip is set before the fill, so the rest of the image keeps what it showed. It is
        // rounded outwards to whole pixels: an edge at 74 scales to 98.67 and clips from 98.
        g.reduceClipRegion ((area.toFloat() * kScale).getSmallestIntegerContainer());
        g.fillAll (juce::Colour (0xff131416));
        g.addTransform (juce::AffineTransform::scale (kScale));
        tabs->paintEntireComponent (g, false);
    };
    tabs->selected = 3;
    tabs->muted[1] = true;
    tabs->hoverAmount[4] = 0.5f;
    for (int track : { 0, 3, 1, 2, 7 }) // the first tab, the selected one, its neighbours and the last
    {
        SCOPED_TRACE (track);
        juce::Image shown (juce::Image::ARGB, w, h, true);
        // The strip is first shown at full flash, then only the tab's area is drawn again at 0.4.
        // If that area were too small, pixels of the full flash would be left beside it and differ
        // from the whole paint.
        tabs->flash[track] = 1.0f;
        paintOver (shown, tabs->getLocalBounds());
        tabs->flash[track] = 0.4f;
        const auto area = tabs->tabArea (track);
        EXPECT_LT (area.getWidth(), 80);
        paintOver (shown, area);
        juce::Image whole (juce::Image::ARGB, w, h, true);
        paintOver (whole, tabs->getLocalBounds());
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += apart (shown.getPixelAt (x, y), whole.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        tabs->flash[track] = 0.0f;
    }
}
