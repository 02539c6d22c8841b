/*
 * Tests the step grid as a user meets it: geometry first, then mouse gestures, setters and
 * painting. The fixture turns each callback into a line of text, so a test can compare exact
 * sequences, and it fills the grid's public fields directly to set up a pattern without firing
 * anything. One press can mean several things depending on the row it hits, whether the step is
 * on, and the lane or mode that is open; the direction and length of the drag decide the rest. The
 * painting tests read pixels from an image, and the last one checks that a partial repaint gives
 * the same picture as a full one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>
#include "support/MouseGestures.h"
#include "support/RepaintProbe.h"
#include "support/StepGridDesign.h"
#include "ui/sequencer/StepGrid.h"

namespace
{
using kelvotest::kCellY;
using kelvotest::kE;
using kelvotest::kHeaderY;
using kelvotest::kNudgeY;
using kelvotest::kP;
using kelvotest::middleX;
using kelvotest::stepX;
using kelvotest::MouseGestures;
using Point = juce::Point<float>;

// The cells' top and height in the design's grid.
constexpr float kCellTop = 33.0f, kCellHeight = 68.0f;

// Every callback the grid fired, in order, as text, so a test states the exact sequence it expects.
class StepGridTest : public ::testing::Test
{
protected:
    // Arguments are logged as the grid passes them, so the numbering shows: "toggled" and
    // "velocity" count steps from 1, while the other callbacks count from 0.
    void SetUp() override
    {
        grid.setBounds (0, 0, 592, 112);
        // JUCE ignores repaint calls on a component that is not visible, so the repaint counts
        // further down depend on this.
        grid.setVisible (true);
        grid.onStepToggled = [this] (int s, bool on) { log ("toggled", s, on); };
        grid.onVelocityChanged = [this] (int s, float v) { log ("velocity", s, v); };
        grid.onSubVelocityChanged = [this] (int s, int h, float v) { log ("sub", s, h, v); };
        grid.onRatchetCycled = [this] (int s) { log ("ratchet", s); };
        grid.onGateLengthChanged = [this] (int s, int l) { log ("gate", s, l); };
        grid.onLengthChanged = [this] (int l) { log ("length", l); };
        // The mask is cast because text() has no overload for unsigned: int, bool and float would
        // match equally well and the call would not compile.
        grid.onSelectionChanged = [this] (unsigned m, int p) { log ("selection", (int) m, p); };
        grid.onNudge = [this] (int p, float d) { log ("nudge", p, d); };
        grid.onNudgeReset = [this] (int p) { log ("nudgeReset", p); };
        grid.onStepPanChanged = [this] (int s, float p) { log ("pan", s, p); };
        grid.onClickAway = [this] { log ("away"); };
        grid.onStepPitchChanged = [this] (int s, float n) { log ("pitch", s, n); };
        grid.onStepDragged = [this] (int f, int t, bool c) { log ("dragged", f, t, c); };
        grid.onSliceLaneStep = [this] (int s, int l, bool p) { log ("laneStep", s, l, p); };
        grid.onSelectionDragged = [this] (unsigned m, int d, bool c) { log ("moved", (int) m, d, c); };
        grid.onFollowSlice = [this] (int s) { log ("follow", s); };
    }

    template <typename... Args>
    void log (const char* name, Args... args)
    {
        // The fold appends the arguments from left to right, each after a space; a callback
        // without arguments logs its bare name.
        juce::String line (name);
        ((line << " " << text (args)), ...);
        calls.push_back (line);
    }
    static juce::String text (int v) { return juce::String (v); }
    static juce::String text (bool v) { return v ? "1" : "0"; }
    // %g drops trailing zeros, so 127.0 reads "127", and a NaN pitch reads "nan", which the note
    // test compares as text.
    static juce::String text (float v) { return juce::String::formatted ("%g", (double) v); }
    // Hands over the log and leaves it empty, so each check covers only what was fired since the
    // one before.
    std::vector<juce::String> take() { return std::exchange (calls, {}); }

    // Adds steps to the mask by writing the fields directly, so nothing is logged. Each step gets
    // the velocity on all its hits and a ratchet and gate of 1, so a test sets other ratchets or
    // gates after this call, not before.
    void turnOn (std::initializer_list<int> steps, float velocity = 100.0f)
    {
        for (int s : steps)
        {
            grid.activeMask |= 1u << s;
            for (auto& v : grid.velocities[s])
                v = velocity;
            grid.ratchets[s] = 1;
            grid.gateLengths[s] = 1;
        }
    }
    // Sets the anchor to the focused step as well, as a plain click would; a primary of -1 with
    // mask 0 is no selection.
    void select (juce::uint32 mask, int primary)
    {
        grid.selection.mask = mask;
        grid.selection.primaryStep = grid.selection.anchorStep = primary;
    }

    StepGrid grid;
    MouseGestures mouse { grid };
    std::vector<juce::String> calls;
};

using Calls = std::vector<juce::String>;
} // namespace

//==============================================================================
TEST_F (StepGridTest, GeometryAtTheDesignSize)
{
    EXPECT_FLOAT_EQ (grid.cellWidth(), kE);
    EXPECT_FLOAT_EQ (grid.stepLeft (1) - grid.stepLeft (0), kP);
    EXPECT_FLOAT_EQ (grid.stepLeft (0), 12.0f);
    EXPECT_FLOAT_EQ (grid.stepLeft (31), 564.1875f);
    EXPECT_FLOAT_EQ (grid.cellHeight(), 68.0f);
    // Cells and headers are inset by 2 on either side of their step: 12 + 2 = 14. The cells end at
    // 33 + 68 = 101.
    EXPECT_EQ (grid.cellRect (0), juce::Rectangle<float> (14.0f, 33.0f, kE - 4.0f, 68.0f));
    EXPECT_EQ (grid.headerRect (2), juce::Rectangle<float> (stepX (2) + 2.0f, 21.0f, kE - 4.0f, 6.0f));
    // The handle is 20 wide and centred on the right edge of the last step in the pattern, so half
    // of it lies beyond that step.
    EXPECT_EQ (grid.lengthHandleRect(), juce::Rectangle<float> (stepX (31) + kE - 10.0f, 106.0f, 20.0f, 4.0f));

    grid.pitchLaneOpen = 1.0f;
    EXPECT_FLOAT_EQ (grid.cellHeight(), 46.0f) << "the note lane takes 22 px";
    EXPECT_FLOAT_EQ (grid.laneRowHeight(), 14.0f);
    // Lane 0 starts at 65 and lane 2 at 33. Rows of 14 set 16 apart leave 2 between them and fill
    // the 46 exactly: 3 * 14 + 2 * 2.
    EXPECT_FLOAT_EQ (grid.laneRowTop (0), 33.0f + 46.0f - 14.0f) << "lane 0 sits at the bottom";
    EXPECT_FLOAT_EQ (grid.laneRowTop (2), 33.0f);
}

TEST_F (StepGridTest, CellColumnsTileTheRowWhileHeadersLeaveGaps)
{
    // The 2 px gap after step 3 runs from x 81.25 to 83.06: its left half belongs to step 3's column, its right
    // half to step 4's; the header spans leave the whole gap to nobody.
    const std::tuple<int, int, int> cases[] = {
        { 82, 3, -1 }, { 83, 4, -1 }, { 84, 4, 4 }, { 10, -1, -1 }, { 11, 0, -1 }, { 580, 31, -1 }, { 582, -1, -1 },
    };
    for (const auto& [x, cell, header] : cases)
    {
        EXPECT_EQ (grid.stepAtPoint ({ x, 60 }), cell) << "x " << x;
        EXPECT_EQ (grid.stepAtX ((float) x), header) << "x " << x;
    }
    // Cells take presses 2 px beyond their edges, from y 31 to under 103, so 30 and 103 are the
    // first rows outside.
    EXPECT_EQ (grid.stepAtPoint ({ (int) middleX (5), 30 }), -1) << "above the cells' margin";
    EXPECT_EQ (grid.stepAtPoint ({ (int) middleX (5), 31 }), 5);
    EXPECT_EQ (grid.stepAtPoint ({ (int) middleX (5), 103 }), -1) << "below the cells' margin";
}

TEST_F (StepGridTest, ClickingAnOffStepSwitchesItOnAtThePressAnOnStepOffAtTheRelease)
{
    mouse.press ({ middleX (4), kCellY });
    // Two callbacks come from one press, the switch first and then the velocity; both name step
    // index 4 as 5.
    EXPECT_EQ (take(), (Calls { "toggled 5 1", "velocity 5 127" }))
        << "on at the press, full velocity, numbered from 1";
    EXPECT_TRUE (grid.isOn (4));
    mouse.release ({ middleX (4), kCellY });
    EXPECT_TRUE (take().empty());

    // The same gesture on a step that is already on has to wait, since it may still turn into a
    // velocity drag or an erase.
    mouse.press ({ middleX (4), kCellY });
    EXPECT_TRUE (take().empty()) << "the release decides what a press on an on step was";
    mouse.release ({ middleX (4), kCellY });
    EXPECT_EQ (take(), (Calls { "toggled 5 0" }));
    EXPECT_FALSE (grid.isOn (4));
}

TEST_F (StepGridTest, PressBeyondThePatternOrBetweenRowsClicksAway)
{
    grid.patternLength = 8;
    mouse.click ({ middleX (10), kCellY });
    // y 104 is below the cells' margin and x is far from the length handle, so this press hits
    // nothing although step 3 is in the pattern.
    mouse.click ({ middleX (3), 104.0f });
    EXPECT_EQ (take(), (Calls { "away", "away" }));
    EXPECT_EQ (grid.activeMask, 0u);
}

TEST_F (StepGridTest, RightClickCyclesRatchetsAndCopiesTheFirstHitsVelocity)
{
    turnOn ({ 2 });
    grid.velocities[2][0] = 90.0f;
    grid.velocities[2][1] = grid.velocities[2][2] = 10.0f;
    // The count runs 1, 2, 3 and back to 1. Starting from 1, the fourth click lands on 2 again.
    const int expected[] = { 2, 3, 1, 2 };
    for (int count : expected)
    {
        mouse.click ({ middleX (2), kCellY }, MouseGestures::right);
        EXPECT_EQ (grid.ratchets[2], count);
    }
    EXPECT_EQ (grid.velocities[2][1], 90.0f);
    EXPECT_EQ (grid.velocities[2][2], 90.0f);
    // Parentheses build four equal entries. The 2 in the text is the step, not the ratchet count.
    EXPECT_EQ (take(), (Calls (4, "ratchet 2")));
    EXPECT_TRUE (grid.isOn (2)) << "a popup click never switches the step";

    mouse.click ({ middleX (5), kCellY }, MouseGestures::right);
    EXPECT_TRUE (take().empty()) << "an off step ignores a popup click";
}

TEST_F (StepGridTest, SelectionRowClicksSelectToggleAndExtend)
{
    mouse.click ({ middleX (6), kHeaderY });
    mouse.click ({ middleX (6), kHeaderY });
    EXPECT_EQ (take(), (Calls { "selection 64 6", "selection 0 -1" })) << "the only selected step clicked again clears";

    mouse.click ({ middleX (2), kHeaderY });
    mouse.click ({ middleX (5), kHeaderY }, MouseGestures::left | MouseGestures::command);
    mouse.click ({ middleX (9), kHeaderY }, MouseGestures::left | MouseGestures::shift);
    // The masks are 1 << 6 = 64, then 4, then 4 + 32 = 36, then bits 5 to 9 = 992. Shift replaces
    // the selection, so step 2 drops out, and it moves the focus to 9 but leaves the anchor for a
    // further Shift click.
    EXPECT_EQ (take(), (Calls { "selection 4 2", "selection 36 5", "selection 992 9" }))
        << "Cmd (Ctrl here) adds, Shift fills from the anchor 5 to 9, off steps included";
    EXPECT_EQ (grid.selection.anchorStep, 5);
}

TEST_F (StepGridTest, HeaderOfAnOnStepSelectsAtReleaseOrDropsOnAnotherStep)
{
    turnOn ({ 0 });
    // The header of an on step is also a drag handle, so unlike on an off step the selection waits
    // until the release shows that no drag took place.
    mouse.press ({ middleX (0), kHeaderY });
    EXPECT_TRUE (take().empty()) << "nothing until the release";
    mouse.drag ({ middleX (0) + 3.0f, kHeaderY });
    EXPECT_EQ (grid.dropStep, -1) << "under 4 px it is still a click";
    mouse.release ({ middleX (0) + 3.0f, kHeaderY });
    EXPECT_EQ (take(), (Calls { "selection 1 0" }));

    mouse.press ({ middleX (0), kHeaderY });
    mouse.drag ({ middleX (3), kHeaderY });
    EXPECT_EQ (grid.dropStep, 3);
    mouse.release ({ middleX (3), kHeaderY });
    // The grid only reports a drop and leaves the pattern as it is: step 0 is still on, so it can
    // be dragged a second time.
    mouse.press ({ middleX (0), kHeaderY });
    mouse.drag ({ middleX (3), kHeaderY });
    mouse.release ({ middleX (3), kHeaderY }, MouseGestures::alt);
    EXPECT_EQ (take(), (Calls { "dragged 0 3 0", "dragged 0 3 1" })) << "Alt at the drop copies";
    EXPECT_EQ (grid.dropStep, -1);
    EXPECT_EQ (grid.selection.mask, 1u) << "a drop leaves the selection";

    // 6 px is past the click limit but still over step 0, so the gesture is neither a selection
    // click nor a drop.
    mouse.press ({ middleX (0), kHeaderY });
    mouse.drag ({ middleX (0) + 6.0f, kHeaderY });
    mouse.release ({ middleX (0) + 6.0f, kHeaderY });
    EXPECT_TRUE (take().empty()) << "dropped on itself: nothing";
}

TEST_F (StepGridTest, NudgeArrowsSendHalvesOfTheFocusedSelection)
{
    mouse.click ({ middleX (3), kNudgeY });
    EXPECT_EQ (take(), (Calls { "away" })) << "no selection: the strip is empty space";

    select ((1u << 3) | (1u << 7), 7);
    // The left part of the step sends -20 and the right part +20. The pointer is on step 3 while
    // the callback names step 7, the focus.
    mouse.click ({ stepX (3) + 2.0f, kNudgeY });
    mouse.click ({ stepX (3) + kE - 2.0f, kNudgeY });
    mouse.click ({ middleX (12), kNudgeY });
    mouse.click ({ middleX (3), kNudgeY }, MouseGestures::right);
    EXPECT_EQ (take(), (Calls { "nudge 7 -20", "nudge 7 20", "away", "nudgeReset 7" }))
        << "whatever selected step is hit, the focused step is named";
}

TEST_F (StepGridTest, LengthHandleDragSetsThePatternLength)
{
    mouse.press ({ stepX (31) + kE, 108.0f });
    EXPECT_TRUE (grid.lengthHandleDrag);
    // Both positions lie in step 11's span and give a length of 12, so the second move has nothing
    // new to report.
    mouse.drag ({ stepX (11) + 3.0f, 108.0f });
    mouse.drag ({ stepX (11) + 5.0f, 108.0f });
    mouse.release ({ stepX (11) + 5.0f, 108.0f });
    EXPECT_EQ (grid.patternLength, 12);
    EXPECT_EQ (take(), (Calls { "length 12" })) << "told once per change";
}

TEST_F (StepGridTest, GateTailPressDragsTheGateWithinItsRoom)
{
    turnOn ({ 2, 6 });
    grid.gateLengths[2] = 3; // covers steps 2 to 4
    mouse.press ({ middleX (4), kCellY });
    EXPECT_EQ (grid.gateDragStep, 2) << "a press in the tail takes the gate, not the step";
    // Step 6 is on, so the gate can cover steps 2 to 5 at most, which is 4, even with the pointer
    // at step 10.
    mouse.drag ({ middleX (10), kCellY });
    EXPECT_EQ (grid.gateLengths[2], 4) << "never past the next on step";
    mouse.drag ({ stepX (0), kCellY });
    EXPECT_EQ (grid.gateLengths[2], 1) << "left of its own step it keeps one step";
    mouse.release ({ stepX (0), kCellY });
    EXPECT_EQ (take(), (Calls { "gate 2 4", "gate 2 1" }));
    EXPECT_EQ (grid.activeMask, (1u << 2) | (1u << 6));
}

TEST_F (StepGridTest, VerticalDragSpansTheVelocityRangeInEightyPixels)
{
    turnOn ({ 5 }, 64.0f);
    mouse.press ({ middleX (5), kCellY });
    // 20 px up adds 20 * 127 / 80 = 31.75. The next move is measured from the press as well, so it
    // falls from 64 and is held at 1.
    mouse.drag ({ middleX (5), kCellY - 20.0f });
    EXPECT_FLOAT_EQ (grid.velocities[5][0], 64.0f + 31.75f) << "127 per 80 px, up raises";
    mouse.drag ({ middleX (5), kCellY + 200.0f });
    EXPECT_FLOAT_EQ (grid.velocities[5][0], 1.0f) << "never below 1";
    mouse.release ({ middleX (5), kCellY + 200.0f });
    EXPECT_TRUE (grid.isOn (5)) << "a drag is no click";
    const auto log = take();
    // Two moves, two entries; the release adds none and leaves the step on.
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log.back(), "sub 5 0 1");
}

TEST_F (StepGridTest, SidewaysDragErasesStepsItCrosses)
{
    turnOn ({ 3, 4, 6 });
    mouse.press ({ middleX (3), kCellY });
    // One jump from step 3 to step 6 still takes in the steps between. Step 5 was off, so it is
    // neither reported nor switched on. The 1 px of vertical travel is too little to make this a
    // velocity drag.
    mouse.drag ({ middleX (6), kCellY + 1.0f });
    mouse.release ({ middleX (6), kCellY + 1.0f });
    EXPECT_EQ (grid.activeMask, 0u);
    EXPECT_EQ (take(), (Calls { "toggled 4 0", "toggled 5 0", "toggled 7 0" }));
}

TEST_F (StepGridTest, PaintingVelocityAcrossTenStepsInterpolatesThirtyHits)
{
    // Every step on the way is on with three hits, so each hit the stroke crosses has a bar to
    // write.
    for (int s = 0; s <= 12; ++s)
    {
        turnOn ({ s }, 127.0f);
        grid.ratchets[s] = 3;
    }
    // Three hits share the cell's inner width, so 1.5 hit widths from its left edge is the middle
    // of hit 1.
    const float hitWidth = (kE - 4.0f) / 3.0f;
    const float y0 = kCellTop + kCellHeight - 100.0f / 127.0f * kCellHeight; // velocity 100 at the press height
    mouse.press ({ stepX (1) + 2.0f + hitWidth * 1.5f, y0 });
    // The gesture must begin vertically: starting sideways from here would erase the steps. The
    // calls from this first move are dropped.
    mouse.drag ({ stepX (1) + 2.0f + hitWidth * 1.5f, y0 + 6.0f }); // a vertical drag starts the velocity drag
    take();
    const float lastBefore = grid.velocities[1][1];
    // While painting, the pointer's height is the velocity itself, no longer a distance from the
    // press: y 90 is 11 px above the bottom, 11 / 68 * 127, about 20.5.
    const float y1 = 90.0f, target = (kCellTop + kCellHeight - y1) / kCellHeight * 127.0f; // the cell's top is 127
    mouse.drag ({ stepX (11) + 2.0f + hitWidth * 1.5f, y1 });
    mouse.release ({ stepX (11) + 2.0f + hitWidth * 1.5f, y1 });

    EXPECT_EQ (take().size(), 30u) << "ten steps of three hits, the start excluded";
    for (int m = 1; m <= 30; ++m)
    {
        // Hits are counted through as 3 * step + hit. The stroke starts on hit 1 of step 1 and m
        // is the distance from there: m = 1 is step 1 hit 2, m = 2 is step 2 hit 0, and m = 30 is
        // step 11 hit 1.
        const int step = 1 + (1 + m) / 3, hit = (1 + m) % 3;
        EXPECT_NEAR (grid.velocities[step][hit], lastBefore + (target - lastBefore) * (float) m / 30.0f, 0.01f)
            << "step " << step << " hit " << hit;
    }
}

TEST_F (StepGridTest, NoteKnobsDragWheelAndRemoveTheNote)
{
    grid.pitchLaneOpen = 1.0f;
    grid.defaultPitch = 3.4f;
    // The knob row sits near the bottom of the 112 px grid; this is y 95.5, below the cells, which
    // end at 79 with the lane open.
    const Point knob { middleX (7), 112.0f - 10.0f - 13.0f / 2.0f };
    // Step 7 is off and has no note of its own. The drag works all the same and starts from the
    // default pitch, rounded to a whole semitone.
    mouse.press (knob);
    mouse.drag (knob.translated (0.0f, -10.0f));
    EXPECT_EQ (grid.pitches[7], 5.0f) << "from the default 3 up two semitones at 5 px each";
    mouse.drag (knob.translated (0.0f, -500.0f));
    EXPECT_EQ (grid.pitches[7], 24.0f);
    mouse.release (knob.translated (0.0f, -500.0f));
    // One wheel event moves one semitone, whatever the size of its delta.
    mouse.wheel (knob, -0.2f);
    EXPECT_EQ (grid.pitches[7], 23.0f);
    take();

    mouse.doubleClick (knob);
    // NaN stands for "no note". It never equals itself, so the field needs isnan and the
    // callback's value is compared as text.
    EXPECT_TRUE (std::isnan (grid.pitches[7]));
    const auto log = take();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0], "pitch 7 nan");

    grid.pitchLaneOpen = 0.4f;
    mouse.wheel (knob, 1.0f);
    EXPECT_TRUE (take().empty()) << "a lane still opening takes no gestures";
}

TEST_F (StepGridTest, PanLaneTakesPressesOnOnStepsOnly)
{
    turnOn ({ 4 });
    grid.panLane = true;
    // 1 px below the cell's top already gives a pan of 1, full right. With the lane open, the
    // header and strip of the same step stay silent, though the header would select it in the
    // normal view.
    mouse.click ({ middleX (4), kCellTop + 1.0f });
    mouse.click ({ middleX (5), kCellY });
    mouse.click ({ middleX (4), kNudgeY });
    mouse.click ({ middleX (4), kHeaderY });
    const auto log = take();
    ASSERT_EQ (log.size(), 1u) << "off steps, the strip and the header take nothing";
    EXPECT_EQ (log[0], "pan 4 1");
}

TEST_F (StepGridTest, SliceModePressPutsTheLanesSliceOnAnOffStep)
{
    grid.sliceMode = true;
    grid.sliceLanes = { 0, 1, 2 };
    const float laneTwoY = grid.laneRowTop (2) + 3.0f;
    // Replaces the fixture's callback, because in slice mode the step has to be switched on by
    // whoever receives this call. Without that, the grid would go on seeing an off step.
    grid.onSliceLaneStep = [this] (int s, int l, bool p)
    {
        log ("laneStep", s, l, p);
        grid.activeMask |= 1u << s; // the editor's reload, with a slice found
    };
    mouse.press ({ middleX (6), laneTwoY });
    mouse.drag ({ middleX (8), laneTwoY });
    mouse.release ({ middleX (8), laneTwoY });
    // The last flag is 0 for the press and 1 for steps the drag reaches. One move from step 6 to 8
    // fills 7 as well, and only the pressed step is followed.
    EXPECT_EQ (take(), (Calls { "laneStep 6 2 0", "follow 6", "laneStep 7 2 1", "laneStep 8 2 1" }));
}

TEST_F (StepGridTest, SettersRepaintOnlyWhenAValueChanged)
{
    kelvotest::RepaintProbe probe (grid);
    // All zeros: these arrays must count as what a new grid already holds, or the first round of
    // setters would repaint.
    int ratchets[StepGrid::kSteps] = {};
    float velocities[StepGrid::kSteps * StepGrid::kHits] = {};
    grid.setActiveMask (0);
    grid.setRatchets (ratchets);
    grid.setGateLengths (ratchets);
    grid.setVelocities (velocities);
    grid.setPatternLength (32);
    EXPECT_EQ (probe.count(), 0);

    ratchets[9] = 2;
    grid.setRatchets (ratchets);
    grid.setActiveMask (1u);
    // One repaint for the ratchets and one for the mask, each from a single changed step.
    EXPECT_EQ (probe.count(), 2);
}

TEST_F (StepGridTest, TipCardsStayInsideTheGrid)
{
    EXPECT_EQ (grid.tipCardRect (0, 100.0f).getX(), 12.0f) << "a card that would start left of 12 starts at 12";
    const float limit = stepX (31) + kE - 16.0f;
    // A card keeps 8 px clear of the limit on its right. tipLimitX moves that limit in, so 400
    // gives a right edge of 392.
    EXPECT_FLOAT_EQ (grid.tipCardRect (30, 100.0f).getRight(), limit - 8.0f);
    grid.tipLimitX = 400.0f;
    EXPECT_FLOAT_EQ (grid.tipCardRect (25, 60.0f).getRight(), 392.0f) << "clear of the dice words";
}

TEST_F (StepGridTest, GatesStopAtTheNextOnStepOrThePatternEnd)
{
    turnOn ({ 3, 5, 30 });
    grid.gateLengths[3] = 5;
    grid.gateLengths[5] = 1;
    grid.gateLengths[30] = 9;
    grid.patternLength = 32;
    // The gate asks for 5 steps, but step 5 is on, so only 3 and 4 are left. Step 30 asks for 9
    // and the pattern ends after step 31, which also leaves 2.
    EXPECT_EQ (grid.effectiveGate (3), 2);
    EXPECT_EQ (grid.lastCoveredStep (3), 4) << "ends in the cell before the next on step";
    EXPECT_FALSE (grid.isGated (5));
    EXPECT_EQ (grid.effectiveGate (30), 2);
}

//==============================================================================
namespace
{
// The grid painted at twice its size over the screen it sits on, kept as a PNG to look at.
juce::Image snapshot (StepGrid& grid, const juce::String& name)
{
    constexpr float kScale = 2.0f;
    juce::Image image (juce::Image::ARGB, (int) (grid.getWidth() * kScale), (int) (grid.getHeight() * kScale), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff141414));
        g.addTransform (juce::AffineTransform::scale (kScale));
        grid.paintEntireComponent (g, false);
    }
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvo-snapshots");
    folder.createDirectory();
    // JUCE opens an existing file for appending, so the stream is rewound and cut before writing.
    // Without that, a second run would add its picture behind the old one.
    juce::FileOutputStream out (folder.getChildFile (name + ".png"));
    // If the file cannot be opened, the image is still returned and the pixel checks run without
    // the PNG.
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

// Takes the grid's own coordinates; the factor 2 must match kScale in snapshot().
juce::Colour pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) (x * 2.0f), (int) (y * 2.0f));
}
} // namespace

TEST_F (StepGridTest, SnapshotShowsRatchetsGatesLocksNudgesAndTheSelection)
{
    turnOn ({ 0, 4, 8, 12, 20, 24 }, 127.0f);
    grid.ratchets[4] = 3;
    grid.velocities[4][1] = 60.0f;
    grid.velocities[4][2] = 30.0f;
    grid.gateLengths[8] = 3; // a held step over 8..10
    grid.gateLengths[12] = 2;
    grid.ratchets[12] = 2;    // a gated ratchet spreads its hits over the gate
    grid.nudgeMs[20] = 60.0f; // drawn 4.2 px late
    grid.lockMask = (1u << 0) | (1u << 20);
    grid.playStep = 24;
    grid.patternLength = 28;
    select ((1u << 20) | (1u << 2), 20);
    grid.nudgeHintStep = 20;
    grid.nudgeHintAmount = 1.0f;
    const auto image = snapshot (grid, "step-grid-normal");

    // 2 px above the cells' bottom, at y 99, where even a low bar is drawn, so these checks ask
    // whether there is a bar and not how tall it is.
    const float bottom = kCellTop + kCellHeight - 2.0f;
    EXPECT_GT (pixel (image, middleX (0), bottom).getBrightness(), 0.6f) << "an on step's bar";
    EXPECT_LT (pixel (image, middleX (1), bottom).getBrightness(), 0.15f) << "an off step's cell";
    // 5/6 of the inner width is the middle of the third hit. At velocity 30 its bar is 30 / 127 *
    // 68, about 16 px tall, and starts near y 85, well below this point at y 43.
    EXPECT_LT (pixel (image, stepX (4) + 2.0f + (kE - 4.0f) * 5.0f / 6.0f, kCellTop + 10.0f).getBrightness(), 0.3f)
        << "the third hit at velocity 30 is short";
    EXPECT_GT (pixel (image, middleX (9), bottom).getBrightness(), 0.2f) << "the gate's tail covers step 9";
    EXPECT_LT (pixel (image, middleX (11), bottom).getBrightness(), 0.15f) << "and ends before step 11";
    const auto mark = pixel (image, middleX (0), 24.0f);
    EXPECT_GT (mark.getRed(), 120);
    EXPECT_GT (mark.getRed(), 3 * mark.getBlue()) << "the automation mark is amber";
    // The inset of 2 and the nudge of 4.2 lead to the bar's left edge; 2 more go inside it.
    const auto selected = pixel (image, stepX (20) + 2.0f + 4.2f + 2.0f, bottom);
    EXPECT_GT (selected.getRed(), 200);
    EXPECT_LT (selected.getBlue(), 80) << "a selected step's bar is amber";
    EXPECT_GT (pixel (image, middleX (24), bottom).getBrightness(), 0.85f) << "the playing step is brightest";
    EXPECT_LT (pixel (image, middleX (29), kCellTop + 30.0f).getBrightness(), 0.1f) << "past the pattern length";
    // Step 2 is off but selected, so the arrows depend on the selection alone.
    EXPECT_GT (pixel (image, stepX (2) + 3.0f, 8.0f).getRed(), 150) << "nudge arrows over a selected step";
}

TEST_F (StepGridTest, SnapshotShowsSliceLanesPansAndNotes)
{
    grid.sliceMode = true;
    grid.sliceLanes = { 0, 1, 2, 0 };
    turnOn ({ 0, 3, 6, 9 }, 110.0f);
    // -1 means no slice. Only ten entries are given, so the language fills the rest with 0; those
    // steps are off.
    const int slices[StepGrid::kSteps] = { 0, -1, -1, 1, -1, -1, 2, -1, -1, 3 };
    grid.setSliceNumbers (slices);
    grid.gateLengths[9] = 3;
    select (1u << 3, 3);
    const auto lanes = snapshot (grid, "step-grid-slices");
    const auto kick = pixel (lanes, middleX (0), grid.laneRowTop (0) + grid.laneRowHeight() - 2.0f);
    const auto hat = pixel (lanes, middleX (6), grid.laneRowTop (2) + grid.laneRowHeight() - 2.0f);
    EXPECT_GT (kick.getRed(), 120) << "slice 1 is a kick: cream in the bottom row";
    EXPECT_GT (hat.getBlue(), hat.getRed()) << "slice 3 is a hat: teal in the top row";
    EXPECT_LT (pixel (lanes, middleX (0), grid.laneRowTop (2) + 3.0f).getBrightness(), 0.2f) << "other rows stay dark";

    // The fields are changed on the same grid, with slice mode and its patterns still set, so
    // these pans are drawn over that state.
    grid.panLane = true;
    grid.pans[0] = 1.0f;
    grid.pans[3] = -0.5f;
    const auto pans = snapshot (grid, "step-grid-pans");
    const float middle = kCellTop + kCellHeight / 2.0f;
    EXPECT_GT (pixel (pans, middleX (0), middle - 20.0f).getBrightness(), 0.5f) << "a pan right rises from the middle";
    EXPECT_LT (pixel (pans, middleX (0), middle + 10.0f).getBrightness(), 0.2f);
    // The middle is at y 67 and half the height is 34, so a pan of -0.5 hangs 17 px down and
    // covers this point 10 below.
    EXPECT_GT (pixel (pans, middleX (3), middle + 10.0f).getBrightness(), 0.5f) << "a pan left hangs below it";

    grid.panLane = false;
    grid.sliceMode = false;
    grid.pitchLaneOpen = 1.0f;
    grid.pitches[3] = 12.0f;
    grid.pitchHover = 3;
    snapshot (grid, "step-grid-notes");
    EXPECT_FLOAT_EQ (grid.cellHeight(), 46.0f);
}

//==============================================================================
// The play-head moves every step while a pattern plays: the grid repaints the columns of the step it leaves and
// the step it reaches, and what it draws there matches a whole paint of the new state, at the window's 4/3 scale.
TEST_F (StepGridTest, APlayHeadMoveRepaintsOnlyItsTwoStepsAndMatchesAWholePaint)
{
    constexpr float kScale = 4.0f / 3.0f;
    // A path cut by the clip sums its coverage a level apart now and then: more is a different picture.
    const auto apart = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2 ||
               std::abs (a.getBlue() - b.getBlue()) > 2 || std::abs (a.getAlpha() - b.getAlpha()) > 2;
    };
    // Rounded outwards, because at 4/3 an area's edges fall between pixels and every pixel it
    // touches has to be painted.
    const auto scaled = [] (juce::Rectangle<int> r) { return (r.toFloat() * kScale).getSmallestIntegerContainer(); };
    // Paints the current state into just the given area of an existing picture, as a window does.
    // The clip is set before the transform because it is already in pixels. The background goes
    // first, since half-transparent drawing over the old picture would add to it.
    const auto paintOver = [&] (juce::Image& image, const juce::RectangleList<int>& area)
    {
        juce::Graphics g (image);
        juce::RectangleList<int> pixels;
        for (const auto& r : area)
            pixels.add (scaled (r));
        g.reduceClipRegion (pixels);
        g.fillAll (juce::Colour (0xff141414));
        g.addTransform (juce::AffineTransform::scale (kScale));
        grid.paintEntireComponent (g, false);
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int from, to, farStep; // farStep: a step whose cell the move leaves alone
    };
    // A step of -1 is a stopped play-head, with no column of its own.
    const Case cases[] = {
        { "on to off",
          [this] {
              turnOn ({ 0, 4, 8 });
          },
          4, 5, 12 },
        { "off to on",
          [this] {
              turnOn ({ 0, 4, 8 });
          },
          3, 4, 12 },
        { "a step nudged 7 px late",
          [this]
          {
              // Opposite nudges push the two bars towards each other, out of their own columns, so
              // an area cut to the bare cells would leave traces.
              turnOn ({ 5, 6 });
              grid.nudgeMs[5] = 200.0f;
              grid.nudgeMs[6] = -200.0f;
          },
          5, 6, 12 },
        { "a gate held over three steps",
          [this]
          {
              // The play-head only goes from step 8 to 9, but both lie in one held note, whose two
              // hits spread over three cells.
              turnOn ({ 8, 16 });
              grid.gateLengths[8] = 3;
              grid.ratchets[8] = 2;
          },
          8, 9, 14 },
        { "an automated and selected step",
          [this]
          {
              turnOn ({ 6 });
              grid.lockMask = 1u << 6;
              select (1u << 6, 6);
          },
          6, 7, 14 },
        { "slice lanes",
          [this]
          {
              turnOn ({ 2, 3, 9 });
              grid.sliceMode = true;
              grid.sliceNumbers[2] = 0;
              grid.sliceNumbers[3] = 4;
              grid.gateLengths[3] = 2;
          },
          3, 4, 12 },
        { "the transport stops",
          [this] {
              turnOn ({ 0, 4 });
          },
          4, -1, 12 },
        { "the pattern wraps",
          [this] {
              turnOn ({ 0, 31 });
          },
          31, 0, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what an earlier case may have left. Ratchets and gates are missing here because
        // turnOn puts them back to 1 for each step a case switches on.
        grid.activeMask = 0;
        grid.lockMask = 0;
        grid.sliceMode = false;
        select (0, -1);
        for (int s = 0; s < StepGrid::kSteps; ++s)
        {
            grid.nudgeMs[s] = 0.0f;
            grid.sliceNumbers[s] = -1;
        }
        c.arrange();
        // Written directly: this is the state already on screen, not the move being measured.
        grid.playStep = c.from;

        const int w = juce::roundToInt (grid.getWidth() * kScale), h = juce::roundToInt (grid.getHeight() * kScale);
        juce::Image shown (juce::Image::ARGB, w, h, true);
        paintOver (shown, grid.getLocalBounds());
        // Created after the first paint, so it holds only the areas that the next setPlayStep asks
        // for.
        kelvotest::RepaintProbe probe (grid);
        grid.setPlayStep (c.to);
        const auto asked = probe.areas();
        EXPECT_EQ (grid.playStep, c.to);
        // A repaint of the whole grid would pass the picture comparison with ease; this line is
        // what rules it out.
        EXPECT_FALSE (asked.intersects (grid.cellRect (c.farStep).toNearestInt())) << asked.getBounds().toString();
        for (int s : { c.from, c.to })
            if (s >= 0)
                EXPECT_TRUE (asked.containsRectangle (grid.cellRect (s).getSmallestIntegerContainer())) << s;

        // Brings the old picture up to date in the requested areas only. A pixel that changed
        // outside them keeps its old colour and is counted as differing from the full paint below.
        paintOver (shown, asked);
        juce::Image whole (juce::Image::ARGB, w, h, true);
        paintOver (whole, grid.getLocalBounds());
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += apart (shown.getPixelAt (x, y), whole.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_EQ (differing, 0);

        probe.reset();
        grid.setPlayStep (c.to);
        EXPECT_EQ (probe.count(), 0) << "the same step again repaints nothing";
    }
}
