/*
 * Works the step grid with mouse gestures and direct editor calls, then reads the result from the
 * processor's pattern, which is what plays, and often from the grid's own copy, which is what is
 * drawn. The two are separate, so a test that writes to the pattern directly must reload the grid
 * or set its copy by hand before a gesture depends on it. Step indices count from 0 and an empty
 * parameter lock is NaN, so locks are tested with isnan and not against 0. The later tests add a
 * sliced sample, whose slices are sorted into kick, snare and hat lanes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/DrumLoop.h"
#include "support/MouseGestures.h"
#include "support/EditorFixture.h"
#include "support/RepaintProbe.h"
#include "support/StepGridDesign.h"

namespace
{
using kelvotest::kCellY;
using kelvotest::kE;
using kelvotest::kHeaderY;
using kelvotest::kNudgeY;
using kelvotest::middleX;
using kelvotest::MouseGestures;
using kelvotest::stepX;

// These two points lie on either side of a step's middle. In the nudge row a click on the right
// one moves the step later and on the left one earlier.
float rightHalfX (int step) { return stepX (step) + kE - 2.0f; }
float leftHalfX (int step) { return stepX (step) + 2.0f; }

// A processor and its window; the step grid is worked with the mouse as a producer works it.
class EditorGrid : public kelvotest::EditorTest
{
protected:
    StepGrid& grid() { return editor().stepGrid; }
    // Selects a track and shows its steps, as a tab click does.
    void selectTrack (int track)
    {
        // Setting the parameter picks the track and the reload copies its steps to the grid, so
        // gestures can follow without a timer tick.
        setParam ("instrumentType", (float) track);
        editor().reloadGridSteps();
    }
    // The selection as the editor and the grid hold it after a selection click.
    void selectSteps (juce::uint32 mask, int focus)
    {
        // Editor and grid each hold the mask and the focused step, and the grid an anchor as well.
        // All of them are set together, or a gesture would act on one selection while the editor
        // holds another.
        editor().selectedSteps = grid().selection.mask = mask;
        editor().focusStep = grid().selection.primaryStep = grid().selection.anchorStep = focus;
        grid().repaint();
    }
    // Reads the processor's mask and not the grid's, so a true result means that the edit was
    // stored and not merely drawn.
    bool stepOn (int track, int step) { return ((processor->pattern.activeMask[track].load() >> step) & 1u) != 0; }

    // A two-second sample on the track, at 120 BPM one bar, cut in four slices at its quarters whose lanes are
    // kick, snare, kick and hat.
    void loadFourSlices (int track)
    {
        auto& k = *processor;
        using kelvotest::Hit;
        auto buffer = kelvotest::drumLoop ({ Hit::kick, Hit::snare, Hit::kick, Hit::hat }, 96000);
        {
            // The lock covers just the swap of the pointer and is released before sliceLanes looks
            // at the sample.
            const juce::SpinLock::ScopedLockType lock (k.slots.slotLock);
            k.slots.slotSource[track] = buffer;
        }
        auto& slices = k.effects.sliceSettings[track];
        slices.count.store (4);
        const float starts[] = { 0.0f, 0.25f, 0.5f, 0.75f };
        for (int i = 0; i < 4; ++i)
            slices.start[i].store (starts[i]);
        // Checks that the lanes found in the audio are the ones the tests count on: 0 is kick, 1
        // snare and 2 hat. A failed ASSERT in a helper returns from the helper alone, so the
        // calling test would still go on.
        ASSERT_EQ (editor().sliceLanes (track), (std::vector<int> { 0, 1, 0, 2 }));
        k.readouts.bpmTimes100.store (12000);
    }
};
} // namespace

//==============================================================================
TEST_F (EditorGrid, ClickOnStepFiveTogglesBitFourOfTheSelectedTracksMask)
{
    selectTrack (2);
    MouseGestures m (grid());
    const auto before0 = processor->pattern.activeMask[0].load();
    // A leftover velocity on the second hit shows that switching the step on resets all three
    // hits, not just the first.
    processor->pattern.velocities[2][4][1].store (40.0f);

    m.press ({ middleX (4), kCellY });
    EXPECT_TRUE (stepOn (2, 4)) << "on at the press";
    for (int hit = 0; hit < 3; ++hit)
        EXPECT_EQ (processor->pattern.velocities[2][4][hit].load(), 127.0f) << "hit " << hit;
    m.release ({ middleX (4), kCellY });
    EXPECT_TRUE (stepOn (2, 4));

    // This press lands on a step that is already on. It could be the start of a drag, so the step
    // goes off at the release.
    m.click ({ middleX (4), kCellY });
    EXPECT_FALSE (stepOn (2, 4)) << "off at the release of a click on an on step";
    EXPECT_EQ (processor->pattern.activeMask[0].load(), before0) << "other tracks keep their steps";
}

TEST_F (EditorGrid, RightClicksCycleTheProcessorsRatchets)
{
    selectTrack (0); // the kick is on at step 0
    MouseGestures m (grid());
    // Hits 1 and 2 start at 5 so that a copied velocity can be told from an old one. Going from 1
    // to 2 hits copies 80 to hit 1, and going from 2 to 3 copies it to hit 2. The third click
    // returns to a single hit and leaves the copies in place.
    processor->pattern.velocities[0][0][0].store (80.0f);
    processor->pattern.velocities[0][0][1].store (5.0f);
    processor->pattern.velocities[0][0][2].store (5.0f);
    const int expected[] = { 2, 3, 1 };
    for (int count : expected)
    {
        m.click ({ middleX (0), kCellY }, MouseGestures::right);
        EXPECT_EQ (processor->pattern.ratchets[0][0].load(), count);
        EXPECT_EQ (grid().ratchets[0], count) << "the grid reloads the counts";
    }
    EXPECT_EQ (processor->pattern.velocities[0][0][1].load(), 80.0f) << "hit 1 starts at hit 0's velocity";
    EXPECT_EQ (processor->pattern.velocities[0][0][2].load(), 80.0f);
    EXPECT_TRUE (stepOn (0, 0));
}

TEST_F (EditorGrid, HeaderDragMovesTheWholeStepAndLeavesASharedLanesAtTheirSteps)
{
    selectTrack (0);
    auto& k = *processor;
    k.pattern.ratchets[0][0].store (2);
    k.pattern.gateLengths[0][0].store (3);
    k.pattern.pans[0][0].store (0.5f);
    k.pattern.velocities[0][0][0].store (90.0f);
    k.pattern.velocities[0][0][1].store (80.0f);
    k.pattern.plPitch[0][0].store (5.0f);
    k.pattern.plTime[0][0].store (20.0f);
    k.pattern.plSlice[0][0].store (2.0f);
    k.pattern.plEq[0][1][0].store (0.25f);
    k.pattern.cycleFlags[0][0].store (3u);
    // These lanes have a step index but no track index, so all tracks share them. Moving their
    // values along with one track's step would change how the others sound.
    k.pattern.plShuffle[0].store (0.3f);
    k.pattern.plShuffle[3].store (0.7f);
    k.pattern.plFdbk[3].store (0.2f);
    MouseGestures m (grid());

    m.press ({ middleX (0), kHeaderY });
    m.drag ({ middleX (3), kHeaderY });
    m.release ({ middleX (3), kHeaderY });

    EXPECT_TRUE (stepOn (0, 3));
    EXPECT_EQ (k.pattern.ratchets[0][3].load(), 2);
    EXPECT_EQ (k.pattern.gateLengths[0][3].load(), 3);
    EXPECT_EQ (k.pattern.pans[0][3].load(), 0.5f);
    EXPECT_EQ (k.pattern.velocities[0][3][1].load(), 80.0f);
    EXPECT_EQ (k.pattern.plPitch[0][3].load(), 5.0f);
    EXPECT_EQ (k.pattern.plEq[0][1][3].load(), 0.25f);
    EXPECT_EQ (k.pattern.cycleFlags[0][3].load(), 3u);
    EXPECT_EQ (grid().nudgeMs[3], 20.0f) << "the grid shows the moved nudge";

    EXPECT_FALSE (stepOn (0, 0)) << "the source is vacated";
    EXPECT_EQ (k.pattern.velocities[0][0][0].load(), 90.0f) << "its velocities are kept";
    EXPECT_EQ (k.pattern.ratchets[0][0].load(), 1);
    EXPECT_EQ (k.pattern.gateLengths[0][0].load(), 1);
    EXPECT_EQ (k.pattern.pans[0][0].load(), 0.0f);
    // NaN marks a lock that is gone. A 0 here would be a real lock, to the track's own pitch or to
    // the first slice.
    EXPECT_TRUE (std::isnan (k.pattern.plPitch[0][0].load()));
    EXPECT_TRUE (std::isnan (k.pattern.plSlice[0][0].load()));
    EXPECT_TRUE (std::isnan (k.pattern.plEq[0][1][0].load()));
    EXPECT_EQ (k.pattern.cycleFlags[0][0].load(), 0u);
    EXPECT_EQ (k.pattern.plShuffle[0].load(), 0.3f) << "shared lanes stay at their steps";
    EXPECT_EQ (k.pattern.plShuffle[3].load(), 0.7f);
    EXPECT_EQ (k.pattern.plFdbk[3].load(), 0.2f);

    // With Alt the source stays as it is.
    m.press ({ middleX (3), kHeaderY });
    m.drag ({ middleX (6), kHeaderY });
    // Alt is held at the release alone. The choice between moving and copying is made when the
    // step is dropped, not when the drag starts.
    m.release ({ middleX (6), kHeaderY }, MouseGestures::alt);
    EXPECT_TRUE (stepOn (0, 3));
    EXPECT_TRUE (stepOn (0, 6));
    EXPECT_EQ (k.pattern.ratchets[0][3].load(), 2);
    EXPECT_EQ (k.pattern.plPitch[0][6].load(), 5.0f);
}

TEST_F (EditorGrid, NudgeClicksMoveTheTimingLockWithinASixteenth)
{
    selectTrack (1);
    selectSteps (1u << 4, 4);
    MouseGestures m (grid());
    processor->readouts.bpmTimes100.store (12000);
    // Each click adds 10 ms. A sixteenth at 120 BPM lasts 60000 / 120 / 4 = 125 ms, so twelve
    // clicks reach 120 and the thirteenth is held at 98 % of 125, which is 122.5.
    for (int click = 0; click < 13; ++click)
        m.click ({ rightHalfX (4), kNudgeY });
    EXPECT_FLOAT_EQ (processor->pattern.plTime[1][4].load(), 122.5f) << "98 % of a sixteenth at 120 BPM, not 130";
    EXPECT_FLOAT_EQ (grid().nudgeMs[4], 122.5f);

    m.click ({ middleX (4), kNudgeY }, MouseGestures::right);
    EXPECT_TRUE (std::isnan (processor->pattern.plTime[1][4].load())) << "a popup click resets";

    m.click ({ rightHalfX (4), kNudgeY });
    m.click ({ leftHalfX (4), kNudgeY });
    EXPECT_TRUE (std::isnan (processor->pattern.plTime[1][4].load())) << "back at 0 ms the lock is gone, not 0";
    EXPECT_EQ (grid().nudgeMs[4], 0.0f);

    // 1000 stands for 10 BPM, where a sixteenth would last 1500 ms. The limit is worked out at 20
    // BPM instead: 98 % of 750 ms is 735, so the click from 730 stops there and not at 740.
    processor->readouts.bpmTimes100.store (1000);
    processor->pattern.plTime[1][4].store (730.0f);
    m.click ({ rightHalfX (4), kNudgeY });
    EXPECT_FLOAT_EQ (processor->pattern.plTime[1][4].load(), 735.0f) << "below 20 BPM the limit is that of 20 BPM";
}

TEST_F (EditorGrid, GridDragsWriteLengthGateVelocityPanAndNote)
{
    selectTrack (0);
    auto& k = *processor;
    MouseGestures m (grid());

    // The length handle sits under the last step; dropping it in step 12's column gives 12 steps.
    m.press ({ stepX (31) + kE, 108.0f });
    // The drop point lies in the column with index 11. The pattern ends after the column it is
    // dropped in, which gives 12 steps.
    m.drag ({ stepX (11) + 4.0f, 108.0f });
    m.release ({ stepX (11) + 4.0f, 108.0f });
    EXPECT_EQ (k.pattern.patternLengths[0].load(), 12);
    EXPECT_EQ (k.pattern.patternLengths[1].load(), 32) << "the selected track's length alone";

    // Step 4 is on, step 8 is the next one: a gate dragged from step 4's tail stops at 4 steps.
    k.pattern.gateLengths[0][4].store (2);
    // The pattern was written directly, so the grid's copy is set as well. With a gate of 2 the
    // step covers columns 4 and 5, which is why the press on column 5 catches its tail. Dragging
    // to column 9 asks for 6 steps and gets 4, the distance to step 8.
    grid().gateLengths[4] = 2;
    m.press ({ middleX (5), kCellY });
    m.drag ({ middleX (9), kCellY });
    m.release ({ middleX (9), kCellY });
    EXPECT_EQ (k.pattern.gateLengths[0][4].load(), 4);

    // A vertical drag on step 8 sets its first hit.
    m.press ({ middleX (8), kCellY });
    // Dragging 40 px down takes 63.5 off the velocity, half of the full 127. The step was already
    // on and has to stay on: a release after a drag must not count as the click that switches it
    // off.
    m.drag ({ middleX (8), kCellY + 40.0f });
    m.release ({ middleX (8), kCellY + 40.0f });
    EXPECT_FLOAT_EQ (k.pattern.velocities[0][8][0].load(), 127.0f - 63.5f);
    EXPECT_TRUE (stepOn (0, 8));

    // The pan lane: the top of an on step's cell pans fully up.
    editor().panLaneShown = true;
    // The lane's flag belongs to the editor. The refresh hands the change on to the grid, so it
    // follows each change of the flag, here and when the lane is closed again.
    editor().refreshPanPreview();
    m.click ({ middleX (8), 34.0f });
    EXPECT_EQ (k.pattern.pans[0][8].load(), 1.0f);
    editor().panLaneShown = false;
    editor().refreshPanPreview();

    // The note lane: 10 px up from the track's pitch is two semitones; a double-click removes the note.
    grid().pitchLaneOpen = 1.0f;
    const juce::Point<float> knob { middleX (6), 95.5f };
    m.press (knob);
    m.drag (knob.translated (0.0f, -10.0f));
    m.release (knob.translated (0.0f, -10.0f));
    EXPECT_EQ (k.pattern.plPitch[0][6].load(), 2.0f);
    m.doubleClick (knob);
    EXPECT_TRUE (std::isnan (k.pattern.plPitch[0][6].load()));
}

TEST_F (EditorGrid, EditsStoreClampedValues)
{
    selectTrack (5);
    auto& e = editor();
    auto& k = *processor;
    // The setters do not count alike. Step 3 in setStepVelocity is index 2, while setSubVelocity,
    // setGateLength and setStepPan take the index itself. Each value lies outside its range on
    // purpose: velocities end at 1 and 127, gates at 32, lengths at 1 and pans at -1.
    e.setStepVelocity (3, 400.0f);
    e.setSubVelocity (3, 7, -5.0f);
    e.setGateLength (9, 99);
    e.setPatternLength (0);
    e.setStepPan (9, -3.0f);
    EXPECT_EQ (k.pattern.velocities[5][2][0].load(), 127.0f) << "steps from 1 in setStepVelocity";
    EXPECT_EQ (k.pattern.velocities[5][3][2].load(), 1.0f) << "a hit above 2 is hit 2";
    EXPECT_EQ (k.pattern.gateLengths[5][9].load(), 32);
    EXPECT_EQ (k.pattern.patternLengths[5].load(), 1);
    EXPECT_EQ (k.pattern.pans[5][9].load(), -1.0f);
}

TEST_F (EditorGrid, SliceModeStepsStartCleanOnTheFirstSlice)
{
    selectTrack (6);
    setParam ("sliceMode6", 1.0f);
    auto& k = *processor;
    // Old values are planted on the step while it is off. Switching it on must clear the level
    // lock, raise the velocity to 127 and replace slice 7 by slice 0, so that nothing from earlier
    // use is heard.
    k.pattern.plLvl[6][5].store (0.5f);
    k.pattern.plSlice[6][5].store (7.0f);
    k.pattern.velocities[6][5][0].store (20.0f);
    // toggleStep counts from 1, so 6 is the step with index 5.
    editor().toggleStep (6, true);
    EXPECT_TRUE (stepOn (6, 5));
    EXPECT_EQ (k.pattern.velocities[6][5][0].load(), 127.0f);
    EXPECT_TRUE (std::isnan (k.pattern.plLvl[6][5].load())) << "the track lanes are cleared";
    EXPECT_EQ (k.pattern.plSlice[6][5].load(), 0.0f);

    k.pattern.plLvl[6][5].store (0.5f);
    editor().toggleStep (6, false);
    EXPECT_FALSE (stepOn (6, 5));
    EXPECT_TRUE (std::isnan (k.pattern.plLvl[6][5].load()));
    EXPECT_EQ (k.pattern.plSlice[6][5].load(), 0.0f) << "switching off keeps the slice";
}

TEST_F (EditorGrid, FollowingAStepsSliceAuditionsIt)
{
    selectTrack (3); // the snare is on at step 4
    auto& k = *processor;
    editor().followStepSlice (4);
    // The mailbox packs the track above the low eight bits and the slice into them. Track 3 with
    // slice 0 gives 768.
    EXPECT_EQ (k.mailboxes.sliceAudition.load(), (3 << 8) | 0) << "no slice lock plays slice 0";
    k.pattern.plSlice[3][4].store (300.0f);
    editor().followStepSlice (4);
    // A slice of 300 does not fit into eight bits. It is held at 255, or it would spill into the
    // bits that hold the track.
    EXPECT_EQ (k.mailboxes.sliceAudition.load(), (3 << 8) | 255);
    EXPECT_EQ (editor().currentSlice[3], -1) << "the sample view's sync drops a slice the track does not have";
    // Emptying the mailbox first lets the next check tell "nothing was sent" from a request left
    // over from before.
    k.mailboxes.sliceAudition.store (-1);
    editor().followStepSlice (5);
    EXPECT_EQ (k.mailboxes.sliceAudition.load(), -1) << "an off step plays nothing";
}

TEST_F (EditorGrid, SliceForLaneTakesTheLanesSliceNearestTheStepsPlaceInTheLoop)
{
    auto& e = editor();
    auto& k = *processor;
    constexpr int track = 7;
    EXPECT_EQ (e.sliceForLane (track, 0, 0, false), -1) << "no buffer, no slice";
    loadFourSlices (track);
    auto& slices = k.effects.sliceSettings[track];

    struct Case
    {
        int step, lane;
        bool strongOnly;
        int slice;
    };
    // The sample lasts one bar, so the 32 steps run through it twice and step 16 is at the start
    // again. Distance is measured round the loop: step 12 lies at 0.75, a quarter away from the
    // kick at 0.5 and also from the one at 0, and the tie goes to the first slice. For step 31
    // strongOnly changes nothing, as no strengths are known yet.
    const Case unweighted[] = { { 0, 0, false, 0 }, { 16, 0, false, 0 }, { 8, 0, false, 2 }, { 12, 0, false, 0 },
                                { 5, 1, false, 1 }, { 0, 2, false, 3 },  { 31, 0, true, 0 } };
    for (const auto& c : unweighted)
        EXPECT_EQ (e.sliceForLane (track, c.step, c.lane, c.strongOnly), c.slice)
            << "step " << c.step << " lane " << c.lane;

    // With strengths known, strongOnly prefers strong slices of the lane and falls back when there are none.
    slices.strengthCount.store (4);
    const float strengths[] = { 0.1f, 0.9f, 0.2f, 0.9f };
    for (int i = 0; i < 4; ++i)
        slices.strength[i].store (strengths[i]);
    EXPECT_EQ (e.sliceForLane (track, 0, 0, true), 0) << "no strong kick: every kick counts";
    // At 0.5 slice 2 counts as strong while the kick on slice 0 stays weak at 0.1. Step 0
    // therefore takes the slice half a loop away, although slice 0 is right at its place.
    slices.strength[2].store (0.5f);
    EXPECT_EQ (e.sliceForLane (track, 0, 0, true), 2);
    EXPECT_EQ (e.sliceForLane (track, 0, 0, false), 0);

    // A bar count set by hand replaces the one bar that follows from length and tempo. Step 16 of
    // 32 now lies at 0.5, where slice 2 starts.
    slices.bars.store (2);
    EXPECT_EQ (e.sliceForLane (track, 16, 0, false), 2) << "over two bars step 16 is half way";
    EXPECT_EQ (e.sliceForLane (track, 0, 1, false), 1);
}

TEST_F (EditorGrid, TimerTicksRepaintNothingOnAnUnchangedGrid)
{
    // The window settles before the probe is attached, so repaints from its opening are not
    // counted against the ticks.
    window->settle (30);
    kelvotest::RepaintProbe probe (grid());
    for (int tick = 0; tick < 10; ++tick)
        window->step();
    EXPECT_EQ (probe.count(), 0);
}

TEST_F (EditorGrid, TheWindowShowsTheDefaultPattern)
{
    window->settle();
    EXPECT_EQ (grid().activeMask, processor->pattern.activeMask[processor->getInstrumentType()].load());
    const auto image = window->paint();
    // The points below are in the layout's own units, 600 across, and are scaled to the image, so
    // the check does not depend on the size the window opens at.
    const float scale = (float) image.getWidth() / 600.0f;
    // The kick's step 0 is on: its bar lights the bottom of its cell; step 1 is off and dark there.
    const auto at = [&] (int step)
    { return image.getPixelAt ((int) ((4.0f + middleX (step)) * scale), (int) ((338.0f + 33.0f + 60.0f) * scale)); };
    EXPECT_GT (at (0).getBrightness(), 0.5f);
    EXPECT_LT (at (1).getBrightness(), 0.3f);
}

TEST_F (EditorGrid, AStepClickedOnBecomesAnUndoStepAndUndoShowsTheStepOffAgain)
{
    selectTrack (2);
    auto& k = *processor;
    // The watch needs a look before the edit to compare with. Without it the clicked step would be
    // part of the first snapshot and no undo step would come of it.
    k.undoWatch (true); // the baseline
    MouseGestures (grid()).click ({ middleX (9), kCellY });
    ASSERT_TRUE (stepOn (2, 9));
    k.undoWatch (true);
    k.undoWatch (true); // two equal snapshots that differ from the baseline make a step
    ASSERT_EQ (k.undo.undoSteps.size(), 1u);

    editor().performUndo();
    EXPECT_FALSE (stepOn (2, 9));
    EXPECT_FALSE (grid().isOn (9)) << "the grid shows the restored pattern";
}

TEST_F (EditorGrid, SliceLaneStrokesPutOneSliceOnEveryPaintedStep)
{
    constexpr int track = 7;
    selectTrack (track);
    setParam ("sliceMode7", 1.0f);
    auto& k = *processor;
    // The grid's slice mode and lanes are set by hand, so its rows are there before the track has
    // a sample and without waiting for a tick to bring them over.
    grid().sliceMode = true;
    grid().sliceLanes = { 0, 1, 0, 2 };
    MouseGestures m (grid());
    constexpr float kickRowY = 90.0f, hatRowY = 40.0f;

    m.click ({ middleX (2), kickRowY });
    EXPECT_FALSE (stepOn (track, 2)) << "without slices a stroke puts nothing";
    EXPECT_FALSE (grid().isOn (2)) << "and the grid takes its step back";

    loadFourSlices (track);
    // Step 1 carries an old velocity and a level lock, and the stroke merely passes over it
    // between the press and the drop. It must be painted like the other two and start just as
    // clean.
    k.pattern.velocities[track][1][0].store (30.0f);
    k.pattern.plLvl[track][1].store (0.5f);
    m.press ({ middleX (0), hatRowY });
    m.drag ({ middleX (2), hatRowY });
    m.release ({ middleX (2), hatRowY });
    for (int s = 0; s <= 2; ++s)
    {
        EXPECT_TRUE (stepOn (track, s)) << "step " << s;
        EXPECT_EQ (k.pattern.plSlice[track][s].load(), 3.0f) << "the hat slice chosen at the press, step " << s;
    }
    EXPECT_EQ (k.pattern.velocities[track][1][0].load(), 127.0f);
    EXPECT_TRUE (std::isnan (k.pattern.plLvl[track][1].load())) << "a new step starts without locks";
    // Track 7 and slice 3 pack to (7 << 8) | 3 = 1795.
    EXPECT_EQ (k.mailboxes.sliceAudition.load(), (track << 8) | 3) << "the pressed step's slice is auditioned";

    // A slice picked in the sample editor wins over the lane under the pointer.
    editor().currentSlice[track] = 1;
    m.click ({ middleX (8), kickRowY });
    EXPECT_EQ (k.pattern.plSlice[track][8].load(), 1.0f);
}

TEST_F (EditorGrid, SliceModeDragMovesTheSelectedStepsAndAltCopiesThem)
{
    constexpr int track = 6;
    selectTrack (track);
    setParam ("sliceMode6", 1.0f);
    auto& k = *processor;
    for (int s : { 2, 3 })
    {
        k.pattern.activeMask[track].fetch_or (1u << s);
        // Each step's slice equals its index, so the checks after the drag can tell which step
        // landed where.
        k.pattern.plSlice[track][s].store ((float) s);
    }
    editor().reloadGridSteps();
    grid().sliceMode = true;
    grid().sliceLanes = { 1, 1, 1, 1 };
    selectSteps ((1u << 2) | (1u << 3), 2);
    MouseGestures m (grid());
    constexpr float snareRowY = 65.0f;

    m.press ({ middleX (2), snareRowY });
    m.drag ({ middleX (5), snareRowY });
    m.release ({ middleX (5), snareRowY });
    // The whole mask is compared, so the check also fails if a source step stayed on or another
    // step was touched.
    EXPECT_EQ (k.pattern.activeMask[track].load(), (1u << 5) | (1u << 6)) << "both selected steps moved by three";
    EXPECT_EQ (k.pattern.plSlice[track][5].load(), 2.0f);
    EXPECT_EQ (k.pattern.plSlice[track][6].load(), 3.0f);
    EXPECT_TRUE (std::isnan (k.pattern.plSlice[track][2].load())) << "the places left are vacated";

    // The arguments are the steps to move, the distance and whether to copy. Step 6 is copied to 7
    // and stays on itself.
    editor().moveSelection (1u << 6, 1, true);
    EXPECT_EQ (k.pattern.activeMask[track].load(), (1u << 5) | (1u << 6) | (1u << 7)) << "a copy leaves the source";

    // 7 + 30 = 37 lies past the last step, 31. The step is dropped and does not wrap round to 5,
    // and its old place is vacated all the same.
    editor().moveSelection (1u << 7, 30, false);
    EXPECT_EQ (k.pattern.activeMask[track].load(), (1u << 5) | (1u << 6)) << "a step moved past the end is lost";
}
