/*
 * Works the action bar on a real processor and editor and checks three places that must agree: the
 * processor's pattern, its state properties and what the editor, grid and bar show. Most actions
 * go through MouseGestures on the bar's icons; velocity scaling and the chromatic switch are
 * called on the editor directly. The drag actions roll their targets on the press, then move the
 * pattern toward them by an amount that follows the drag. Patterns hold 32 steps of three
 * velocities for each track.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/ActionBarIcons.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::actionIcon;
using kelvotest::MouseGestures;

// A processor and its window; the action bar is worked with the mouse as a producer works it.
class EditorActions : public kelvotest::EditorTest
{
protected:
    MidiActionBar& bar() { return editor().actionBar; }
    void selectTrack (int track)
    {
        // The parameter alone is the processor's side; the direct call switches the editor too, so
        // a test can use the bar at once.
        setParam ("instrumentType", (float) track);
        editor().setInstrument (track);
    }
    // A property that is not set reads as void, which is how a test sees that a stored fill is
    // gone.
    juce::var state (const juce::String& key) { return processor->getStateProperty (key); }
    juce::String patternText (int track) { return processor->pattern.patternToString (track); }
};
} // namespace

TEST_F (EditorActions, ClearPatternAsksFirstThenClearsStepsAutomationAndFill)
{
    selectTrack (3);
    auto& p = processor->pattern;
    // Each value set here differs from what clearing leaves behind (32 steps, velocity 127,
    // ratchet 1, no pitch automation, no fill), so a part the clear forgets shows up.
    p.patternLengths[3].store (12);
    p.velocities[3][4][0].store (30.0f);
    p.ratchets[3][4].store (3);
    p.plPitch[3][4].store (5.0f);
    processor->setStateProperty ("fillData3", p.patternToString (3));
    MouseGestures m (bar());

    m.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_TRUE (bar().clearArmed) << "the question shows";
    EXPECT_NE (p.activeMask[3].load(), 0u) << "nothing is cleared on the first click";

    m.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_EQ (p.activeMask[3].load(), 0u);
    EXPECT_EQ (p.patternLengths[3].load(), 32);
    for (int s = 0; s < 32; ++s)
        for (int h = 0; h < 3; ++h)
            ASSERT_EQ (p.velocities[3][s][h].load(), 127.0f) << s;
    EXPECT_EQ (p.ratchets[3][4].load(), 1);
    // NaN stands for a step without automation. It equals nothing, itself included, so it needs
    // isnan and not a comparison.
    EXPECT_TRUE (std::isnan (p.plPitch[3][4].load())) << "the automation goes too";
    EXPECT_TRUE (state ("fillData3").isVoid()) << "and the stored fill";
    EXPECT_EQ (editor().stepGrid.activeMask, 0u) << "the grid shows it at once";
    EXPECT_EQ (editor().stepGrid.patternLength, 32);
    EXPECT_NE (p.activeMask[0].load(), 0u) << "other tracks keep their steps";
}

TEST_F (EditorActions, APressElsewhereInTheWindowDisarmsClear)
{
    MouseGestures m (bar());
    m.click (actionIcon (MidiActionBar::clearPattern));
    ASSERT_TRUE (bar().clearArmed);
    // The event comes from the bar but is given to the editor. If the editor disarmed on it, the
    // press of the confirming second click would undo the first.
    editor().mouseDown (kelvotest::mouseAt (editor().actionBar, actionIcon (MidiActionBar::clearPattern)));
    EXPECT_TRUE (bar().clearArmed) << "a press on the bar itself is the bar's to judge";

    editor().mouseDown (kelvotest::mouseAt (editor().stepGrid, { 40.0f, 80.0f }));
    EXPECT_FALSE (bar().clearArmed);
    // After the disarming this counts as a first click again, so the steps must still be there.
    m.click (actionIcon (MidiActionBar::clearPattern));
    EXPECT_EQ (processor->pattern.activeMask[0].load(), PatternModel::kDefaultPattern[0]) << "the click only armed";
}

TEST_F (EditorActions, FirstFillIsAVariationOfTheMainPatternAndTogglingBackRestoresIt)
{
    selectTrack (0);
    // The whole pattern as text, so that one comparison covers everything patternToString writes.
    const auto main = patternText (0);
    MouseGestures m (bar());

    m.click (actionIcon (MidiActionBar::toggleFill));
    EXPECT_TRUE (processor->isFillOn (0));
    EXPECT_TRUE (bar().fillLit);
    EXPECT_EQ (state ("fillMain0").toString(), main);
    EXPECT_NE (patternText (0), main) << "the fill is a variation, not the main pattern";
    EXPECT_NE (processor->pattern.activeMask[0].load(), 0xffffffffu) << "not the all-steps placeholder";
    EXPECT_EQ (editor().fillHistory[0].size(), 1);
    EXPECT_EQ (editor().stepGrid.activeMask, processor->pattern.activeMask[0].load());
    // Kept for the third toggle, which must bring back this very text and not a new variation.
    const auto fill = patternText (0);

    m.click (actionIcon (MidiActionBar::toggleFill));
    EXPECT_FALSE (processor->isFillOn (0));
    EXPECT_FALSE (bar().fillLit);
    EXPECT_EQ (patternText (0), main);
    EXPECT_EQ (editor().stepGrid.activeMask, PatternModel::kDefaultPattern[0]);

    m.click (actionIcon (MidiActionBar::toggleFill));
    EXPECT_EQ (patternText (0), fill) << "a stored fill comes back unchanged";
    EXPECT_EQ (editor().fillHistory[0].size(), 1) << "and is not rolled again";
}

TEST_F (EditorActions, RandomizeVelocityDraggedEightyUpReachesItsTargets)
{
    selectTrack (1);
    MouseGestures m (bar());
    const auto v = actionIcon (MidiActionBar::randomVelocity);
    m.press (v);
    const auto& dice = editor().velocityDice;
    // 32 steps of three velocities make 96 targets: target i belongs to step i / 3, velocity i %
    // 3.
    for (int i = 0; i < 96; ++i)
    {
        ASSERT_GE (dice.targets[i], 1.0f);
        ASSERT_LT (dice.targets[i], 127.0f);
    }
    // The amount is not simply the distance over 80: 40 pixels up give 0.6, 80 give 1. Velocities
    // run from 127 toward the target, so a target of 27 would stand at 127 - 100 * 0.6 = 67 here.
    m.drag (v + juce::Point<float> (0.0f, -40.0f));
    const float half = bar().velocityAmount;
    EXPECT_NEAR (half, 0.6f, 1.0e-6f);
    for (int i : { 0, 17, 95 })
        EXPECT_NEAR (processor->pattern.velocities[1][i / 3][i % 3].load(), 127.0f + (dice.targets[i] - 127.0f) * half,
                     1.0e-3f);

    m.drag (v + juce::Point<float> (0.0f, -80.0f));
    m.release (v + juce::Point<float> (0.0f, -80.0f));
    EXPECT_FLOAT_EQ (bar().velocityAmount, 1.0f);
    for (int i = 0; i < 96; ++i)
        ASSERT_NEAR (processor->pattern.velocities[1][i / 3][i % 3].load(), dice.targets[i], 1.0e-4f) << i;
    // Target 17 is step 5, velocity 2, since 17 / 3 = 5 with 2 left over.
    EXPECT_NEAR (editor().stepGrid.velocities[5][2], dice.targets[17], 1.0e-4f) << "the grid shows the new velocities";
}

TEST_F (EditorActions, ScaleVelocityScalesTheSelectionOrTiltsTheWholePattern)
{
    selectTrack (0);
    auto& vel = processor->pattern.velocities[0];
    for (int s = 0; s < 32; ++s)
        for (int h = 0; h < 3; ++h)
            vel[s][h].store (64.0f);

    // One selected step: straight toward 127 by half, no tilt.
    editor().onSelectionChanged (1u << 6, 6);
    editor().scaleVelocityStart();
    editor().scaleVelocity (0.5f, 0.8f);
    // 64 + (127 - 64) * 0.5 = 95.5. The tilt of 0.8 has no effect on a single step.
    EXPECT_FLOAT_EQ (vel[6][1].load(), 95.5f);
    EXPECT_FLOAT_EQ (vel[5][0].load(), 64.0f) << "unselected steps stay";

    // No selection on a pattern of one step: the tilt runs over steps 0 and 1, later steps get its full value.
    for (int h = 0; h < 3; ++h)
        vel[6][h].store (64.0f);
    // An empty mask means no selection, so the scaling takes the whole pattern.
    editor().onSelectionChanged (0, -1);
    processor->pattern.patternLengths[0].store (1);
    editor().scaleVelocityStart();
    editor().scaleVelocity (0.0f, 0.5f);
    // The amount of 0 leaves the level alone, and the tilt of 0.5 takes half off the first step:
    // 64 * 0.5 = 32.
    EXPECT_FLOAT_EQ (vel[0][0].load(), 32.0f) << "dragged right: the first step fades to half";
    EXPECT_FLOAT_EQ (vel[1][0].load(), 64.0f);
    EXPECT_FLOAT_EQ (vel[31][2].load(), 64.0f);

    editor().scaleVelocity (-1.0f, -0.5f);
    EXPECT_FLOAT_EQ (vel[0][0].load(), 1.0f) << "dragged down all the way: every velocity at 1";
    // Step 20 lies beyond the pattern's length of 1 and is scaled all the same. The lowest
    // velocity is 1, not 0.
    EXPECT_FLOAT_EQ (vel[20][0].load(), 1.0f);
}

TEST_F (EditorActions, RandomizePanDragsThePansTowardTheirTargetsAndShowsTheLane)
{
    selectTrack (2);
    MouseGestures m (bar());
    const auto p = actionIcon (MidiActionBar::pan);
    m.press (p);
    // Targets lie to either side but at least 0.4 from the centre, so each step ends up clearly
    // panned at full amount.
    for (float target : editor().panDiceTargets)
    {
        ASSERT_GE (std::abs (target), 0.4f);
        ASSERT_LE (std::abs (target), 1.0f);
    }
    // Here the amount is the plain share of 80 pixels: 40 up give 0.5, so a target of -0.8 puts
    // its step at -0.4.
    m.drag (p + juce::Point<float> (0.0f, -40.0f));
    EXPECT_TRUE (editor().panLaneShown);
    EXPECT_TRUE (editor().stepGrid.panLane);
    for (int s = 0; s < 32; ++s)
        ASSERT_FLOAT_EQ (processor->pattern.pans[2][s].load(), editor().panDiceTargets[s] * 0.5f) << s;
    EXPECT_FLOAT_EQ (editor().stepGrid.pans[9], editor().panDiceTargets[9] * 0.5f);

    // Back at the point of the press the amount is 0 again, so the drag itself can undo the pans
    // before the release.
    m.drag (p);
    m.release (p);
    for (int s = 0; s < 32; ++s)
        ASSERT_EQ (processor->pattern.pans[2][s].load(), 0.0f) << "amount 0 centres every pan";
    EXPECT_TRUE (editor().stepGrid.panLane) << "the lane stays open after a drag";

    // A press outside the grid and the bar closes it.
    editor().mouseDown (kelvotest::mouseAt (editor().tabs, { 10.0f, 10.0f }));
    // The editor, the grid and the bar each hold a flag for the lane, and the three must change
    // together.
    EXPECT_FALSE (editor().panLaneShown);
    EXPECT_FALSE (editor().stepGrid.panLane);
    EXPECT_FALSE (bar().panLaneShown);
}

TEST_F (EditorActions, ChromaticSwitchFlipsTheTracksBit)
{
    selectTrack (5);
    const int before = (int) state ("chromaticMask");
    editor().modeSquares.onToggleChromatic();
    // Track 5 is bit 5, value 32. The xor expects this bit alone to change, in the saved property
    // and in the processor's own mask alike.
    EXPECT_EQ ((int) state ("chromaticMask"), before ^ (1 << 5));
    EXPECT_EQ (processor->chromaticMask.load(), before ^ (1 << 5));
    editor().modeSquares.onToggleChromatic();
    EXPECT_EQ ((int) state ("chromaticMask"), before);
}

TEST_F (EditorActions, HoverEasesInTheIconAndItsLabelAndTheLabelFadesFaster)
{
    bar().hoverAction = MidiActionBar::scaleVelocity;
    // Sixty steps are enough for the easing to arrive: the checks below ask for exactly 1, not a
    // value close to it.
    for (int i = 0; i < 60; ++i)
        window->step();
    EXPECT_EQ (bar().hoverAmounts[MidiActionBar::scaleVelocity], 1.0f);
    EXPECT_EQ (bar().labelAction, MidiActionBar::scaleVelocity);
    EXPECT_EQ (bar().labelAlpha, 1.0f);

    // -1 means that no icon is hovered. One step is enough to compare the two speeds, as both
    // start from 1.
    bar().hoverAction = -1;
    window->step();
    EXPECT_LT (bar().labelAlpha, bar().hoverAmounts[MidiActionBar::scaleVelocity]) << "the label fades faster";
    EXPECT_EQ (bar().labelAction, MidiActionBar::scaleVelocity) << "it fades out showing the same name";
}
