/*
 * Follows a track into slice mode and out again as a user would, from the mode squares through the
 * prompt to the parameters, slices and step pattern. A press on a square opens a question, the
 * answer reaches the editor through the prompt's callbacks, and the editor then changes the
 * processor and reloads the grid. Slicing comes after a timed pause, which the tests step through
 * by hand, while window and drawer changes need the window to be stepped before they show. The
 * remaining tests cover the neighbouring squares, the mode picker and a painted snapshot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "support/DrumLoop.h"
#include "support/EditorFixture.h"
#include "support/GestureCounter.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::Hit;
using kelvotest::GestureCounter;
using kelvotest::MouseGestures;

// A window with a two-second, one-bar drum loop (four hits) on track 6, worked through the squares and the prompt.
class EditorSliceMode : public kelvotest::EditorTest
{
protected:
    static constexpr int kTrack = 6;

    // The gate starts switched on so that slicing has something to turn off. At 12000, which is
    // 120 BPM, the two seconds of sound are one bar, and the expected step positions rest on that.
    // Settling lets the window take in the new track and sound before a test presses anything.
    void SetUp() override
    {
        EditorTest::SetUp();
        stopSlotWorkers();
        processor->readouts.bpmTimes100 = 12000;
        setParam ("instrumentType", (float) kTrack);
        setParam ("gate" + juce::String (kTrack), 1.0f);
        kelvotest::installSound (*processor, kTrack,
                                 kelvotest::drumLoop ({ Hit::kick, Hit::hat, Hit::snare, Hit::hat }, 96000));
        window->settle (10);
    }

    ModeSquares& squares() { return editor().modeSquares; }
    SlicePrompt& prompt() { return editor().slicePrompt; }
    SliceSettings& slices() { return processor->effects.sliceSettings[kTrack]; }
    float param (const char* name) { return paramValue (name + juce::String (kTrack)); }
    // A press without a release: the squares act on mouse down.
    void pressSlice() { MouseGestures (squares()).press ({ 20.0f, 58.0f }); }
    // Button 0 is the answer that goes ahead: YES to slicing, or leaving slice mode. Button 1
    // declines.
    void pressFirstButton() { MouseGestures (prompt()).click (prompt().button (0).toFloat().getCentre()); }
    bool keyToPrompt (int code) { return prompt().keyPressed (juce::KeyPress (code)); }
    // Calls the timer callback directly, so the pause takes no real time and can be stopped one
    // tick before its end.
    void tickPrompt (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            prompt().timerCallback();
    }
    juce::uint32 onSteps() { return processor->pattern.activeMask[kTrack].load(); }
    float sliceOn (int step) { return processor->pattern.plSlice[kTrack][step].load(); }

    // SLICE, YES and the two-second pause.
    void sliceTheLoop()
    {
        pressSlice();
        pressFirstButton();
        tickPrompt (60);
        // A failed ASSERT in a helper returns from the helper, not from the test that called it,
        // so the test carries on after a failure here.
        ASSERT_GT (param ("sliceMode"), 0.5f);
    }
};
} // namespace

TEST_F (EditorSliceMode, SliceThenYesSlicesTheLoopAndLaysItOnTheSteps)
{
    // Created before the first press, so that each parameter write of the whole sequence is
    // counted.
    GestureCounter gestures (*processor);
    pressSlice();
    ASSERT_EQ (prompt().kind, SlicePrompt::generate);
    EXPECT_EQ (prompt().track, kTrack);
    EXPECT_TRUE (prompt().isVisible());
    EXPECT_LT (param ("sliceMode"), 0.5f) << "nothing changes before the answer";

    pressFirstButton();
    ASSERT_EQ (prompt().kind, SlicePrompt::calculating);
    EXPECT_FALSE (keyToPrompt (juce::KeyPress::escapeKey)) << "Escape passes on: the pause cannot be cancelled";
    // The pause is 60 ticks, two seconds at 30 a second. Nothing may change at 59, and the next
    // tick does all the work.
    tickPrompt (59);
    EXPECT_LT (param ("sliceMode"), 0.5f);
    tickPrompt (1);

    EXPECT_EQ (prompt().kind, SlicePrompt::hidden);
    EXPECT_FALSE (prompt().isVisible());
    EXPECT_GT (param ("sliceMode"), 0.5f);
    EXPECT_LT (param ("gate"), 0.5f);
    EXPECT_GT (param ("mono"), 0.5f);
    for (const char* id : { "sliceMode", "gate", "mono" })
    {
        const auto full = id + juce::String (kTrack);
        EXPECT_EQ (gestures.begins[full], 1) << id;
        EXPECT_EQ (gestures.ends[full], 1) << id;
    }

    // Four hits in one bar: four slices on the sixteenths 0, 4, 8, 12, played twice over the 32 steps.
    ASSERT_EQ (slices().count.load(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR (slices().start[i].load(), 0.25f * (float) i, 0.01f) << i;
    // Each hex digit covers four steps and has its lowest bit set, which gives steps 0, 4, 8 and
    // so on to 28. Step 20 plays slice (20 / 4) % 4 = 1, the second slice on its second time
    // round.
    EXPECT_EQ (onSteps(), 0x11111111u);
    for (int s = 0; s < 32; ++s)
        if (s % 4 == 0)
            EXPECT_EQ (sliceOn (s), (float) ((s / 4) % 4)) << s;
        else
            EXPECT_TRUE (std::isnan (sliceOn (s))) << s;
    EXPECT_EQ (processor->pattern.patternLengths[kTrack].load(), 32);
    EXPECT_EQ (editor().stepGrid.activeMask, 0x11111111u) << "the grid shows the new steps";
    EXPECT_EQ (editor().slicedBuffer[kTrack] != nullptr, true);
    EXPECT_EQ (squares().label (1), "SLICE");
}

TEST_F (EditorSliceMode, GenerateForgetsHandEditsAndDerivesAgain)
{
    // Two starts that do not fit the four hits, so a count of 4 afterwards can only come from
    // slicing the sound again.
    kelvotest::storeSlices (slices(), { 0.0f, 0.6f });
    slices().handEdited.store (true);
    editor().refreshSlices (kTrack, false); // the hand edits survive a plain refresh
    ASSERT_EQ (slices().count.load(), 2);

    sliceTheLoop();
    EXPECT_FALSE (slices().handEdited.load());
    EXPECT_EQ (slices().count.load(), 4);
}

TEST_F (EditorSliceMode, ReturnOnTheLeaveQuestionLeavesWithAnEmptyPattern)
{
    sliceTheLoop();
    // Two steps are selected first, to show that leaving clears the selection along with the
    // pattern.
    editor().onSelectionChanged (0x3u, 0);

    pressSlice();
    ASSERT_EQ (prompt().kind, SlicePrompt::leave);
    // Return answers like the first button, which here means leave.
    EXPECT_TRUE (keyToPrompt (juce::KeyPress::returnKey));

    EXPECT_EQ (prompt().kind, SlicePrompt::hidden);
    EXPECT_LT (param ("sliceMode"), 0.5f);
    EXPECT_EQ (onSteps(), 0u);
    EXPECT_EQ (editor().stepGrid.activeMask, 0u);
    for (int s = 0; s < 32; ++s)
        ASSERT_TRUE (std::isnan (sliceOn (s))) << s;
    EXPECT_EQ (editor().selectedSteps, 0u);
    EXPECT_TRUE (editor().autoSliceLayout[kTrack]);
    EXPECT_EQ (slices().count.load(), 4) << "the slice points stay for a later return";
    EXPECT_EQ (squares().label (1), "LOOP");
}

TEST_F (EditorSliceMode, StayAndASecondPressLeaveSliceModeAlone)
{
    sliceTheLoop();
    pressSlice();
    ASSERT_EQ (prompt().kind, SlicePrompt::leave);
    MouseGestures (prompt()).click (prompt().button (1).toFloat().getCentre()); // STAY
    EXPECT_EQ (prompt().kind, SlicePrompt::hidden);
    EXPECT_GT (param ("sliceMode"), 0.5f);

    pressSlice();
    ASSERT_EQ (prompt().kind, SlicePrompt::leave);
    pressSlice();
    EXPECT_EQ (prompt().kind, SlicePrompt::hidden) << "pressing SLICE again takes the question away";
    EXPECT_FALSE (prompt().isVisible());
    EXPECT_EQ (onSteps(), 0x11111111u);
}

TEST_F (EditorSliceMode, AnAnswerForATrackNoLongerSelectedDoesNothing)
{
    sliceTheLoop();
    pressSlice();
    ASSERT_EQ (prompt().kind, SlicePrompt::leave);
    // Selecting another track while the question is open. One step of the window is enough for the
    // editor to notice and close it.
    setParam ("instrumentType", 1.0f);
    window->step();
    EXPECT_EQ (prompt().kind, SlicePrompt::hidden) << "a question about another track closes";

    // Calls the callbacks directly, as an answer arriving late would. The handlers have to check
    // the selected track themselves, since a hidden prompt does not protect them.
    prompt().onLeaveSliceMode (kTrack);
    EXPECT_GT (param ("sliceMode"), 0.5f);
    EXPECT_EQ (onSteps(), 0x11111111u);
    prompt().onGenerateSlices (kTrack);
    EXPECT_EQ (onSteps(), 0x11111111u);
}

TEST_F (EditorSliceMode, AnFmRecipeCannotBeSliced)
{
    auto fm = kelvotest::drumLoop ({ Hit::kick }, 48000);
    // The flag alone makes the sound one that cannot be sliced. The square is dimmed, and a press
    // on it must not even open the question.
    fm->hasFM = true;
    kelvotest::installSound (*processor, kTrack, fm);
    window->step();

    pressSlice();
    EXPECT_EQ (prompt().kind, SlicePrompt::hidden);
    EXPECT_LT (param ("sliceMode"), 0.5f);
    EXPECT_EQ (squares().label (1), "LOOP");
    EXPECT_TRUE (squares().dimmed (1));
    EXPECT_TRUE (editor().sliceBlocked());
}

TEST_F (EditorSliceMode, SliceFromAnOpenDrawerReturnsToSampleAndAsksOnceItHasClosed)
{
    // The drawer has to be fully open first, otherwise there would be no closing movement for the
    // question to wait on.
    editor().setMode (3);
    window->settle (60);
    ASSERT_GT (editor().drawerAmount, 0.99f);

    pressSlice();
    EXPECT_EQ (editor().mode, 0);
    EXPECT_EQ (editor().modePicker.current, 0);
    EXPECT_EQ (processor->editorMode.load(), 0);
    EXPECT_EQ (editor().lastMode, 3) << "the drawer's mode is remembered";
    // The kind is set at once while the visibility waits for the drawer, so a test has to look at
    // both. The question must still be the same one when the drawer amount reaches 0.
    EXPECT_EQ (prompt().kind, SlicePrompt::generate);
    EXPECT_FALSE (prompt().isVisible()) << "hidden behind the closing drawer";

    window->settle (60);
    EXPECT_LE (editor().drawerAmount, 0.0f);
    EXPECT_TRUE (prompt().isVisible());
    EXPECT_EQ (prompt().kind, SlicePrompt::generate);
}

TEST_F (EditorSliceMode, ChromInSliceModeRefreshesTheSlicesAndLaysOutAnEmptyPattern)
{
    sliceTheLoop();
    // The pattern emptied by hand: no step holds a slice, so the refresh lays them out again.
    processor->resetCurrentPattern();
    // Forgetting which sound was sliced makes the press on CHROM slice again; the pointer being
    // set afterwards shows that it did.
    editor().slicedBuffer[kTrack] = nullptr;
    MouseGestures (squares()).press ({ 20.0f, 95.0f });
    EXPECT_FALSE (editor().chromaticOn (kTrack));
    EXPECT_NE (editor().slicedBuffer[kTrack], nullptr);
    EXPECT_EQ (onSteps(), 0x11111111u);

    // A pattern holding a slice of the producer's is left as it is.
    processor->resetCurrentPattern();
    // One step with a slice is enough to make the pattern the user's own, and the refresh must not
    // lay the loop over it.
    processor->pattern.plSlice[kTrack][3].store (2.0f);
    processor->pattern.activeMask[kTrack].store (1u << 3);
    MouseGestures (squares()).press ({ 20.0f, 95.0f });
    EXPECT_EQ (onSteps(), 1u << 3);
}

TEST_F (EditorSliceMode, GateSquareSwitchesTheTrackInOneGesture)
{
    GestureCounter gestures (*processor);
    MouseGestures (squares()).press ({ 20.0f, 20.0f });
    EXPECT_LT (param ("gate"), 0.5f);
    // The id is written out here, so it has to change together with kTrack.
    EXPECT_EQ (gestures.begins["gate6"], 1);
    EXPECT_EQ (gestures.ends["gate6"], 1);
}

TEST_F (EditorSliceMode, ThePickerSwitchesTheFourModes)
{
    MouseGestures mouse (editor().modePicker);
    // Pairs of a height in the picker and the mode expected there. Mode 0 comes last on purpose:
    // lastMode has to keep the 2 chosen before it, because closing the drawer is not a mode to
    // return to.
    const std::pair<float, int> rows[] = { { 60.0f, 1 }, { 90.0f, 3 }, { 30.0f, 2 }, { 10.0f, 0 } };
    for (const auto& [y, mode] : rows)
    {
        mouse.click ({ 40.0f, y });
        EXPECT_EQ (editor().mode, mode) << y;
        EXPECT_EQ (processor->editorMode.load(), mode);
        // Gives the drawer time to move past its halfway point in either direction.
        window->settle (40);
        EXPECT_EQ (editor().drawerAmount > 0.5f, mode != 0) << mode;
    }
    EXPECT_EQ (editor().lastMode, 2);
}

TEST_F (EditorSliceMode, SnapshotsOfTheQuestionAndTheSquares)
{
    pressSlice();
    window->settle (5);
    const auto image = window->paint();
    kelvotest::writeSnapshot (image, "editor-slice-question.png");
    // The question lies over the sample editor: its box is dark just inside its corner.
    const float scale = (float) image.getWidth() / (float) editor().getWidth();
    // The image may have more pixels than the editor has units, so the corner of the box is
    // converted to editor coordinates and then scaled. Three units inward keep the sample clear of
    // the box's edge.
    const auto box = editor().getLocalArea (&prompt(), prompt().box().toFloat());
    const auto at = (box.getTopLeft() + juce::Point<float> (3.0f, 3.0f)) * scale;
    EXPECT_EQ (image.getPixelAt ((int) at.x, (int) at.y).getARGB(), 0xff0e0e0eu);
}
