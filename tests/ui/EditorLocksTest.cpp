/*
 * Checks the locks that single steps hold over a track's settings: how knobs, grid and lock dots
 * show them, and how dots, the cycle box and clearStepAutomation() remove them. Tests store locks
 * straight into the processor's pattern, which tells the editor nothing, so a call such as
 * onSelectionChanged(), refreshPLockMask() or syncLockDots() has to follow before the controls are
 * read. Lanes hold NaN where a step has no lock. Deleting through a dot takes two clicks, the
 * first arming it and showing the pill, and it reaches the selected steps, or the whole track when
 * none is selected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "platform/RelaxedOrder.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::MouseGestures;

// The window with a track selected, worked as a producer works it: selections, lock dots and clears.
class EditorLocks : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor().setInstrument (kTrack);
        window->settle (2);
    }
    // Gives NaN for a step without a lock. NaN equals nothing, itself included, so tests ask
    // std::isnan instead of comparing.
    float lock (PatternModel::LockLane& lane, int step) { return lane[kTrack][step].load (relaxed); }
    // One call arms a dot and a second one deletes, so tests that delete call this twice. The dot
    // has to be visible first, which syncLockDots() sees to.
    void clickDot (int dot)
    {
        auto& d = editor().lockDots[dot];
        kelvotest::click (d, { 2.0f, 2.0f });
        // The editor's own listener on its content hears the press after the dot.
        editor().mouseDown (kelvotest::mouseAt (d, { 2.0f, 2.0f }));
    }

    static constexpr int kTrack = 2;
};
} // namespace

//==============================================================================
TEST_F (EditorLocks, FocusShowsTheStepsLockAndOnAStepWithoutOneWhatThatStepPlays)
{
    auto& e = editor();
    // The track's settings and the locks of step 2 are opposites: pitch -2 against 5, reverse on
    // against off. Whichever source a control shows can thus be told from its value.
    setParam ("pitch" + juce::String (kTrack), -2.0f);
    setParam ("reverse" + juce::String (kTrack), 1.0f);
    processor->pattern.plPitch[kTrack][2].store (5.0f);
    processor->pattern.plRev[kTrack][2].store (0.0f);

    // The first argument is a bit mask of the selected steps, the second the focused step whose
    // values the controls show. Steps count from 0 here, while the messages below count from 1.
    e.onSelectionChanged (1u << 2, 2);
    EXPECT_DOUBLE_EQ (e.pitchKnob.getValue(), 5.0);
    EXPECT_FALSE (e.reverseButton.getToggleState());
    EXPECT_EQ (e.pitchAttachment, nullptr) << "detached while steps are selected";
    EXPECT_TRUE (e.cycleBox.isVisible());

    e.onSelectionChanged (1u << 4, 4);
    EXPECT_DOUBLE_EQ (e.pitchKnob.getValue(), -2.0) << "step 5 plays the track's pitch, not step 3's lock";
    EXPECT_TRUE (e.reverseButton.getToggleState());
    // The knob has shown 5 in the meantime. With its attachment still in place, that value would
    // have been written to the track's parameter.
    EXPECT_EQ (paramValue ("pitch" + juce::String (kTrack)), -2.0f);

    // An empty mask with focus -1 ends the selection, and the attachments must return so that the
    // knobs work on the track's parameters again.
    e.onSelectionChanged (0, -1);
    EXPECT_NE (e.pitchAttachment, nullptr);
    EXPECT_NE (e.shuffleAttachment, nullptr);
    EXPECT_FALSE (e.cycleBox.isVisible());
}

TEST_F (EditorLocks, TheGridMarksStepsWithAnyLockOrARuleOfTwoCyclesOrMore)
{
    auto& e = editor();
    auto& p = processor->pattern;
    p.plTime[kTrack][0].store (3.0f);
    // In plEq the step is the last index, so this locks step 1. The shuffle and feedback lanes
    // below have no track index: one value serves all tracks.
    p.plEq[kTrack][5][1].store (1.0f);
    p.plShuffle[2].store (0.2f);
    p.plFdbk[3].store (0.5f);
    // The cycle count sits above the low eight bits: 0x203 >> 8 is 2, 0x101 >> 8 is 1.
    p.cycleFlags[kTrack][4].store (0x203u); // two cycles
    p.cycleFlags[kTrack][5].store (0x101u); // one cycle: no rule to mark
    p.plSlice[kTrack][6].store (2.0f);      // a slice is not automation
    p.plLvl[kTrack + 1][7].store (-3.0f);   // another track's lock
    p.plTrimE[kTrack][8].store (0.9f);

    e.refreshPLockMask();
    // 0x11f has bits 0 to 4 and bit 8 set. Steps 5, 6 and 7 stay unmarked: a single cycle, a slice
    // and another track's lock.
    EXPECT_EQ (e.stepGrid.lockMask, 0x11fu);
}

TEST_F (EditorLocks, LevelDotArmsShowsThePillAboveItAndTheSecondClickDeletes)
{
    auto& e = editor();
    processor->pattern.plLvl[kTrack][2].store (-6.0f);
    processor->pattern.plLvl[kTrack][5].store (-6.0f);
    processor->pattern.plLvl[kTrack][9].store (-4.0f);
    // 0x24 is bits 2 and 5, so the lock on step 9 lies outside the selection and must survive the
    // delete.
    e.onSelectionChanged (0x24u, 2);
    e.syncLockDots();
    auto& dot = e.lockDots[9];
    ASSERT_TRUE (dot.isVisible());

    clickDot (9);
    EXPECT_TRUE (dot.armed);
    ASSERT_TRUE (e.deletePill.isVisible());
    // The pill is 118 wide and centred on the dot, hence 59 to the left of its centre, and it
    // keeps 4 from either side of the 600-wide window. A centre beyond 537 gives 537 - 59 = 478,
    // whose right edge is 596. Being 18 high and 21 up, it leaves a gap of 3 above the dot.
    const int c = dot.getX() + dot.getWidth() / 2;
    const int x = c < 63 ? 4 : std::min (c, 537) - 59;
    EXPECT_EQ (e.deletePill.getBounds(), juce::Rectangle<int> (x, dot.getY() - 21, 118, 18));

    clickDot (9);
    EXPECT_TRUE (std::isnan (lock (processor->pattern.plLvl, 2)));
    EXPECT_TRUE (std::isnan (lock (processor->pattern.plLvl, 5)));
    EXPECT_FLOAT_EQ (lock (processor->pattern.plLvl, 9), -4.0f) << "an unselected step keeps its lock";
    EXPECT_FALSE (dot.isVisible()) << "nothing left on the selected steps";
    EXPECT_FALSE (dot.armed);
    EXPECT_FALSE (e.deletePill.isVisible());
}

TEST_F (EditorLocks, PillStaysInsideTheWindowAtBothEnds)
{
    auto& e = editor();
    // The lock keeps the dot visible through the syncs below, since a dot that gets hidden is
    // disarmed and loses its pill.
    processor->pattern.plPitch[kTrack][0].store (1.0f);
    e.syncLockDots();
    auto& dot = e.lockDots[0];
    // A dot at 10 has its centre at 15, under 63, so the pill stops at 4. One at 590 has its
    // centre at 595, which is held to 537 and gives 478.
    for (auto [x, pillX] : { std::pair { 10, 4 }, std::pair { 590, 478 } })
    {
        dot.setBounds (x, 300, 10, 10);
        dot.armed = true;
        e.syncLockDots();
        EXPECT_EQ (e.deletePill.getX(), pillX) << "dot at " << x;
        EXPECT_EQ (e.deletePill.getY(), 279);
    }
}

TEST_F (EditorLocks, WithoutSelectionADotShowsAnyLockOfTheTrackAndDeletesItOnEveryStep)
{
    auto& e = editor();
    for (int s : { 0, 17, 31 })
        processor->pattern.plHP[kTrack][s].store (500.0f);
    e.syncLockDots();
    ASSERT_TRUE (e.lockDots[4].isVisible());
    clickDot (4);
    clickDot (4);
    // Goes over all 32 steps, not just the three that were locked, so a lock written elsewhere by
    // the delete would show too.
    for (int s = 0; s < 32; ++s)
        EXPECT_TRUE (std::isnan (lock (processor->pattern.plHP, s))) << s;
    EXPECT_FALSE (e.lockDots[4].isVisible());
}

TEST_F (EditorLocks, SharedAndTrimDotsClearWhatTheyStandFor)
{
    auto& e = editor();
    auto& p = processor->pattern;
    p.plShuffle[3].store (0.3f);
    // Dot 7 stands for two lanes, start and end trim. Either one lights it, and a delete has to
    // clear both, or the dot would stay lit.
    p.plTrimE[kTrack][6].store (0.8f);
    p.plTrimS[kTrack][6].store (0.1f);
    e.syncLockDots();
    ASSERT_TRUE (e.lockDots[6].isVisible());
    ASSERT_TRUE (e.lockDots[7].isVisible()) << "the trim dot lights for an end-trim lock";

    clickDot (6);
    clickDot (6);
    EXPECT_TRUE (std::isnan (p.plShuffle[3].load())) << "the shared lane is cleared for every track";
    clickDot (7);
    clickDot (7);
    EXPECT_TRUE (std::isnan (lock (p.plTrimS, 6)));
    EXPECT_TRUE (std::isnan (lock (p.plTrimE, 6)));
}

TEST_F (EditorLocks, RevAndTimbreDotsFollowWhichOfTheTwoControlsShows)
{
    auto& e = editor();
    // Both locks are there throughout, so the visibility of the timbre knob alone decides which of
    // dots 3 and 12 shows.
    processor->pattern.plRev[kTrack][1].store (1.0f);
    processor->pattern.plBrt[kTrack][1].store (0.5f);
    e.timbreKnob.setVisible (false);
    e.syncLockDots();
    EXPECT_TRUE (e.lockDots[3].isVisible());
    EXPECT_FALSE (e.lockDots[12].isVisible());
    e.timbreKnob.setVisible (true);
    e.syncLockDots();
    EXPECT_FALSE (e.lockDots[3].isVisible());
    EXPECT_TRUE (e.lockDots[12].isVisible());
}

TEST_F (EditorLocks, AnArmedDotHiddenByATrackChangeIsDisarmedWithItsPill)
{
    auto& e = editor();
    processor->pattern.plLP[kTrack][0].store (800.0f);
    e.syncLockDots();
    clickDot (5);
    ASSERT_TRUE (e.deletePill.isVisible());
    // The next track has no low-pass lock, so the sync hides dot 5. Were it still armed when it
    // came back, a single click would delete.
    e.setInstrument (kTrack + 1);
    e.syncLockDots();
    EXPECT_FALSE (e.lockDots[5].armed);
    EXPECT_FALSE (e.deletePill.isVisible());
}

TEST_F (EditorLocks, APressElsewhereDisarmsButAPressOnTheArmedDotKeepsIt)
{
    auto& e = editor();
    processor->pattern.plLvl[kTrack][0].store (-1.0f);
    processor->pattern.plPitch[kTrack][0].store (1.0f);
    e.syncLockDots();
    clickDot (9);
    // Sends the press to the editor without clicking the dot, as a full click would be the second
    // one and delete the lock.
    e.mouseDown (kelvotest::mouseAt (e.lockDots[9], { 1.0f, 1.0f }));
    EXPECT_TRUE (e.lockDots[9].armed);

    clickDot (0);
    EXPECT_FALSE (e.lockDots[9].armed) << "one dot asks at a time";
    EXPECT_TRUE (e.lockDots[0].armed);
    e.mouseDown (kelvotest::mouseAt (e.levelKnob, { 1.0f, 1.0f }));
    EXPECT_FALSE (e.lockDots[0].armed);
    EXPECT_FALSE (e.deletePill.isVisible());
    EXPECT_FLOAT_EQ (lock (processor->pattern.plPitch, 0), 1.0f) << "nothing was deleted";
}

TEST_F (EditorLocks, ClearAutomationEmptiesTheSelectedStepsButKeepsSlicesAndSharedLanes)
{
    auto& e = editor();
    auto& p = processor->pattern;
    for (int s : { 1, 2 })
    {
        p.plPitch[kTrack][s].store (3.0f);
        p.plTime[kTrack][s].store (5.0f);
        p.plEq[kTrack][2][s].store (1000.0f);
        // A cycle rule counts as step automation: clearing sets the flags to 0, whereas the lanes
        // go back to NaN.
        p.cycleFlags[kTrack][s].store (0x20fu);
        p.plSlice[kTrack][s].store (1.0f);
        // Shuffle is shared by all tracks, so clearing one track's steps must leave it alone.
        p.plShuffle[s].store (0.1f);
    }
    e.onSelectionChanged (1u << 1, 1);
    e.clearStepAutomation (false);

    EXPECT_TRUE (std::isnan (lock (p.plPitch, 1)));
    EXPECT_TRUE (std::isnan (lock (p.plTime, 1)));
    EXPECT_TRUE (std::isnan (p.plEq[kTrack][2][1].load()));
    EXPECT_EQ (p.cycleFlags[kTrack][1].load(), 0u);
    EXPECT_FLOAT_EQ (lock (p.plSlice, 1), 1.0f);
    EXPECT_FLOAT_EQ (p.plShuffle[1].load(), 0.1f);
    EXPECT_FLOAT_EQ (lock (p.plPitch, 2), 3.0f) << "an unselected step keeps its automation";

    // True widens the clear to the whole track whatever is selected; false kept it to the selected
    // steps.
    e.clearStepAutomation (true);
    EXPECT_TRUE (std::isnan (lock (p.plPitch, 2))) << "ALL reaches every step";
    EXPECT_EQ (e.selectedSteps, 1u << 1) << "and keeps the selection";
    EXPECT_EQ (e.focusStep, 1);
}

TEST_F (EditorLocks, TheCycleBoxClearConfirmedTwiceClearsTheSelectedSteps)
{
    auto& e = editor();
    processor->pattern.plDly[kTrack][4].store (0.5f);
    // The selection comes first because the cycle box is shown only while steps are selected.
    e.onSelectionChanged (1u << 4, 4);
    MouseGestures m (e.cycleBox);
    const auto selected = CycleBox::kClearSelR.getCentre();
    m.click (selected);
    EXPECT_FLOAT_EQ (lock (processor->pattern.plDly, 4), 0.5f) << "the first click only arms";
    m.click (selected);
    EXPECT_TRUE (std::isnan (lock (processor->pattern.plDly, 4)));
}

TEST_F (EditorLocks, SelectingStepsCollapsesTheExpandedSampleEditor)
{
    auto& e = editor();
    e.expandAmount = 0.6f;
    e.onSelectionChanged (1u, 0);
    // Read with no settling in between: the collapse takes effect within the call.
    EXPECT_EQ (e.expandAmount, 0.0f);
}

// Snapshot of the knob row with lock dots lit and one armed; written for a look, checked by its colours.
TEST_F (EditorLocks, SnapshotShowsAmberDotsAndTheDeletePill)
{
    auto& e = editor();
    auto& p = processor->pattern;
    p.plLvl[kTrack][0].store (-6.0f);
    p.plPitch[kTrack][0].store (4.0f);
    p.plHP[kTrack][0].store (300.0f);
    window->settle (4);
    clickDot (9);
    window->settle (30);
    const auto image = window->paint();
    kelvotest::writeSnapshot (image, "lock-dots.png");

    // The layout is 600 units wide, so this turns layout positions into image pixels. An image
    // 1200 wide gives 2, and the point (100, 50) is read at pixel (200, 100).
    const float scale = (float) image.getWidth() / 600.0f;
    const auto pixelAt = [&] (juce::Point<int> design) {
        return image.getPixelAt (juce::roundToInt ((float) design.x * scale),
                                 juce::roundToInt ((float) design.y * scale));
    };
    const auto amberish = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 80 && c.getBlue() < 90; };

    // The dot's bounds are relative to its parent, so they are converted to the content's
    // coordinates, which pixelAt() expects.
    const auto pitchDot =
        e.content.getLocalArea (e.lockDots[0].getParentComponent(), e.lockDots[0].getBounds()).getCentre();
    EXPECT_TRUE (amberish (pixelAt (pitchDot))) << pixelAt (pitchDot).toDisplayString (true);
    const auto pill = e.deletePill.getBounds();
    EXPECT_TRUE (e.deletePill.isVisible());
    // The pill's card is near black inside its amber rim.
    const auto inside = pixelAt ({ pill.getX() + 3, pill.getY() + 3 });
    EXPECT_LT (inside.getBrightness(), 0.2f) << inside.toDisplayString (true);
}

// Snapshot of the window with two steps selected: the cycle box stands over the sample area with its rule.
TEST_F (EditorLocks, SnapshotShowsTheCycleBoxOfTheSelectedSteps)
{
    auto& e = editor();
    // Read in hex, 0xd is binary 1101, so cycles 1, 3 and 4 play; the 4 above it is the cycle
    // count, and 0x1000 is the AUTOMATION switch.
    processor->pattern.cycleFlags[kTrack][2].store (0x140du); // 4 cycles, 1, 3 and 4 play, AUTOMATION
    processor->pattern.cycleFlags[kTrack][5].store (0x140du);
    e.onSelectionChanged (0x24u, 2);
    window->settle (30);
    const auto image = window->paint();
    kelvotest::writeSnapshot (image, "cycle-box.png");

    ASSERT_TRUE (e.cycleBox.isVisible());
    const float scale = (float) image.getWidth() / 600.0f;
    const auto box = e.cycleBox.getBounds();
    // The first square is lit amber; the second is dark.
    const auto at = [&] (float x, float y)
    {
        return image.getPixelAt (juce::roundToInt (((float) box.getX() + x) * scale),
                                 juce::roundToInt (((float) box.getY() + y) * scale));
    };
    // The two points lie 15 apart, on the squares of cycles 1 and 2. Bit 0 of the rule is set and
    // bit 1 is not, so the first is lit and the second dark.
    const auto lit = at (66.0f, 21.0f), dark = at (81.0f, 21.0f);
    EXPECT_GT (lit.getRed(), 200) << lit.toDisplayString (true);
    EXPECT_LT (lit.getBlue(), 60) << lit.toDisplayString (true);
    EXPECT_LT (dark.getBrightness(), 0.25f) << dark.toDisplayString (true);
}
