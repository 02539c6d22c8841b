/*
 * Sends key presses to a live editor and checks what each one changes in the pattern, the
 * parameters and the editor's own selection, clipboard and grid. A test first picks a track,
 * usually marks some steps, then presses keys and reads the results straight from the processor.
 * The returned bool counts as much as the effect: true means the editor used the key, false leaves
 * it to the host. Slice auditions are read back from the processor's mailbox, where -1 stands for
 * no request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"

namespace
{
constexpr int command = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// A processor and its window, worked from the keyboard.
class EditorKeyboard : public kelvotest::EditorTest
{
protected:
    // The text character is left at 0, so only the key code and the modifiers tell the editor what
    // was pressed.
    bool press (int code, int mods = 0)
    {
        return editor().keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0));
    }
    // Sets both the parameter and the editor's own view, so the two agree before the first key
    // arrives, whether or not the editor follows the parameter by itself.
    void selectTrack (int track)
    {
        setParam ("instrumentType", (float) track);
        editor().setInstrument (track);
    }
    // Bit n of the mask stands for step n, while focus is a plain step index: 0x30 with focus 4
    // selects steps 4 and 5 and focuses the first of them.
    void select (juce::uint32 mask, int focus) { editor().onSelectionChanged (mask, focus); }
    PatternModel& p() { return processor->pattern; }
    // Four slices on the track, in slice mode.
    void slice (int track)
    {
        // A sound to slice: slices are picked by lane, and a track without a sound has none.
        auto sound = juce::ReferenceCountedObjectPtr<SampleBuffer> (new SampleBuffer());
        sound->sampleRate = 48000.0;
        sound->numSamples = 96000;
        {
            // The slot holds a plain reference-counted pointer, so it is replaced under the lock.
            // The braces let go of the lock before the slices and the parameter are set.
            const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
            processor->slots.slotSource[track] = sound;
        }
        auto& slices = processor->effects.sliceSettings[track];
        for (int i = 0; i < 4; ++i)
            slices.start[i].store (0.25f * (float) i);
        // Stored after the starts (0, 0.25, 0.5 and 0.75), so a reader on another thread that sees
        // a count of 4 finds all four in place.
        slices.count.store (4);
        slices.handEdited.store (true); // kept as they are: the silent sound would give one slice
        setParam ("sliceMode" + juce::String (track), 1.0f);
    }
};
} // namespace

TEST_F (EditorKeyboard, CommandZUndoesWithOrWithoutAltButNotWithShift)
{
    selectTrack (0);
    const auto before = p().activeMask[0].load();
    // The watch comes before the edit, so that the pattern without step 1 is the state undo
    // returns to.
    processor->undoWatch (true);
    p().activeMask[0].fetch_or (1u << 1);

    // The refused key is tried first and must leave the new step (bit 1, value 2) in place; the
    // same edit then serves the undo that works.
    EXPECT_FALSE (press ('Z', command | shift)) << "there is no redo";
    EXPECT_EQ (p().activeMask[0].load(), before | 2u);

    EXPECT_TRUE (press ('z', command | alt));
    EXPECT_EQ (p().activeMask[0].load(), before);
    EXPECT_EQ (editor().stepGrid.activeMask, before) << "the grid shows the undone step at once";
}

// A mute key toggles: the first 3 sets the mute to 1, the keypad's 3 sets it back to 0. Digits
// count tabs, not tracks, so 3 reaches track 1 and 2 reaches track 3. With eight tabs, 9 has
// nothing to mute and is refused.
TEST_F (EditorKeyboard, DigitsMuteTheTrackOnThatTab)
{
    EXPECT_TRUE (press ('3'));
    EXPECT_EQ (paramValue ("mute1"), 1.0f) << "the third tab holds track 1";
    EXPECT_TRUE (press (juce::KeyPress::numberPad3));
    EXPECT_EQ (paramValue ("mute1"), 0.0f);
    EXPECT_TRUE (press ('2'));
    EXPECT_EQ (paramValue ("mute3"), 1.0f);
    EXPECT_FALSE (press ('9'));
    EXPECT_FALSE (press ('3', shift)) << "a digit with a modifier is not a mute key";
    EXPECT_EQ (paramValue ("mute1"), 0.0f);
}

TEST_F (EditorKeyboard, CommandUpAndDownStepThroughThePickersRowsAndWrap)
{
    // The picker's rows run in the mode order 0, 2, 1, 3. Down from 0 therefore gives 2, down from
    // 3 wraps to 0, and up from 0 wraps to 3.
    const struct
    {
        int from, key, to;
    } cases[] = {
        { 0, juce::KeyPress::downKey, 2 }, { 0, juce::KeyPress::upKey, 3 },   { 2, juce::KeyPress::downKey, 1 },
        { 1, juce::KeyPress::downKey, 3 }, { 3, juce::KeyPress::downKey, 0 }, { 1, juce::KeyPress::upKey, 2 },
    };
    for (const auto& c : cases)
    {
        // Each case sets its own starting mode, so one wrong step does not spoil the cases after
        // it.
        editor().setMode (c.from);
        EXPECT_TRUE (press (c.key, command));
        EXPECT_EQ (editor().getMode(), c.to) << "from " << c.from;
    }
}

TEST_F (EditorKeyboard, CommandLeftAndRightStepThroughTheTabsAndWrap)
{
    // Tracks 0 and 7 sit at the two ends of the tab row, so right from 7 wraps to 0 and left from
    // 0 wraps back to 7.
    selectTrack (7); // tab position 7
    EXPECT_TRUE (press (juce::KeyPress::rightKey, command));
    EXPECT_EQ (processor->getInstrumentType(), 0);
    EXPECT_TRUE (press (juce::KeyPress::leftKey, command));
    EXPECT_EQ (processor->getInstrumentType(), 7);
    selectTrack (0);
    EXPECT_TRUE (press (juce::KeyPress::rightKey, command));
    EXPECT_EQ (processor->getInstrumentType(), 3) << "the second tab holds the snare";
}

TEST_F (EditorKeyboard, ABlockPastedNearTheEndDropsWhatFallsPastTheLastStep)
{
    selectTrack (2);
    // Velocity and low lock carry the step number, so a pasted value shows its source: 15 and 505
    // can only have come from step 5.
    for (int s : { 5, 7, 8 })
    {
        p().activeMask[2].fetch_or (1u << s);
        p().velocities[2][s][0].store (10.0f + (float) s);
        p().plLP[2][s].store (500.0f + (float) s);
        p().cycleFlags[2][s].store (0x101u);
    }
    select ((1u << 5) | (1u << 7) | (1u << 8), 5);
    EXPECT_TRUE (press ('C', command));
    ASSERT_EQ (editor().stepClipboard.size(), 3u);
    // Clipboard entries hold their distance from the first copied step: steps 5, 7 and 8 become 0,
    // 2 and 3.
    EXPECT_EQ (editor().stepClipboard[1].first, 2);

    const auto before = p().activeMask[2].load();
    // Pasted from step 30, the entries would land on 30, 32 and 33; the last step is 31, so two
    // are dropped. Step 31 falls in the block's gap and stays off although it is selected.
    select ((1u << 30) | (1u << 31), 30);
    EXPECT_TRUE (press ('V', command));
    EXPECT_EQ (p().activeMask[2].load(), before | (1u << 30)) << "only the first entry lands";
    EXPECT_EQ (p().velocities[2][30][0].load(), 15.0f);
    EXPECT_EQ (p().plLP[2][30].load(), 505.0f);
    EXPECT_EQ (p().cycleFlags[2][30].load(), 0x101u);
    EXPECT_FALSE (p().getStepData (2, 31).on);
    EXPECT_EQ (editor().stepGrid.activeMask, p().activeMask[2].load());
    EXPECT_EQ (editor().selectedSteps, (1u << 30) | (1u << 31)) << "the selection stays";
}

TEST_F (EditorKeyboard, OneCopiedStepIsStampedOntoTheWholeSelectionAndAnotherTrack)
{
    selectTrack (0); // the kick is on at step 0
    p().ratchets[0][0].store (3);
    select (1u, 0);
    EXPECT_TRUE (press ('c', command));

    selectTrack (4);
    // Bits 4 to 7. A clipboard with a single entry goes to every selected step, not just to the
    // first, and it outlives the change of track.
    select (0xf0u, 4);
    EXPECT_TRUE (press ('v', command));
    for (int s = 4; s < 8; ++s)
    {
        EXPECT_TRUE (p().getStepData (4, s).on) << s;
        EXPECT_EQ (p().ratchets[4][s].load(), 3) << s;
    }
}

TEST_F (EditorKeyboard, CopyAndPasteNeedASelectionAndAnEmptyClipboardChangesNothing)
{
    selectTrack (0);
    EXPECT_FALSE (press ('C', command)) << "nothing selected: the key goes on to the host";
    select (1u << 3, 3);
    const auto before = p().patternToString (0);
    // The refused copy left the clipboard empty. With a step selected the paste key still counts
    // as handled, but the pattern's text must come out identical.
    EXPECT_TRUE (press ('V', command));
    EXPECT_EQ (p().patternToString (0), before);
}

TEST_F (EditorKeyboard, DeleteClearsTheStepsAndTheirLocksButKeepsTheirSlices)
{
    selectTrack (0);
    p().activeMask[0].fetch_or (1u << 2);
    // Steps 0 and 2 get the same locks, but only step 2 will be selected; step 0 shows that the
    // delete keeps to the selection.
    for (int s : { 0, 2 })
    {
        p().plPitch[0][s].store (3.0f);
        p().plSlice[0][s].store (2.0f);
        p().plEq[0][4][s].store (0.5f);
        p().cycleFlags[0][s].store (0x203u);
        // These two lanes have no track index: one value per step serves all the tracks.
        p().plShuffle[s].store (0.4f);
        p().plFdbk[s].store (0.3f);
    }
    p().plPitch[1][2].store (7.0f);
    select ((1u << 2), 2);
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));

    const auto d = p().getStepData (0, 2);
    EXPECT_FALSE (d.on);
    // NaN marks a step without a lock. It compares unequal even to itself, hence isnan and not
    // EXPECT_EQ.
    EXPECT_TRUE (std::isnan (p().plPitch[0][2].load()));
    EXPECT_TRUE (std::isnan (p().plEq[0][4][2].load()));
    EXPECT_EQ (p().cycleFlags[0][2].load(), 0u);
    EXPECT_EQ (p().plSlice[0][2].load(), 2.0f) << "the slice lock stays";
    EXPECT_TRUE (std::isnan (p().plShuffle[2].load())) << "the shared lanes at the step go, for every track";
    EXPECT_TRUE (std::isnan (p().plFdbk[2].load()));
    EXPECT_EQ (p().plShuffle[0].load(), 0.4f) << "unselected steps keep theirs";
    EXPECT_EQ (p().plPitch[0][0].load(), 3.0f);
    EXPECT_EQ (p().plPitch[1][2].load(), 7.0f) << "other tracks keep their own locks";
    EXPECT_EQ (editor().selectedSteps, 0u) << "the selection is cleared";
    EXPECT_EQ (editor().stepGrid.activeMask, p().activeMask[0].load());

    EXPECT_FALSE (press (juce::KeyPress::backspaceKey)) << "with nothing selected the key goes on";
}

TEST_F (EditorKeyboard, LeftAndRightStepTheSlicesOfTheSelectedStepsWithinTheTracksSlices)
{
    selectTrack (0);
    EXPECT_FALSE (press (juce::KeyPress::rightKey)) << "outside slice mode the arrows go on to the host";
    slice (0);
    select (1u, 0); // step 0 is on, with no slice lock

    // The moves build on each other. A missing lock counts as slice 0, so the first right gives 1;
    // left stops at 0 and right stops at 3, the last of the four slices.
    const struct
    {
        int key;
        float slice;
    } moves[] = {
        { juce::KeyPress::rightKey, 1.0f }, { juce::KeyPress::leftKey, 0.0f },  { juce::KeyPress::leftKey, 0.0f },
        { juce::KeyPress::rightKey, 1.0f }, { juce::KeyPress::rightKey, 2.0f }, { juce::KeyPress::rightKey, 3.0f },
        { juce::KeyPress::rightKey, 3.0f },
    };
    for (const auto& m : moves)
    {
        EXPECT_TRUE (press (m.key));
        EXPECT_EQ (p().plSlice[0][0].load(), m.slice);
    }
    // The exchange also empties the mailbox, so the -1 expected further down proves that the off
    // step asked for no audition.
    EXPECT_EQ (processor->mailboxes.sliceAudition.exchange (-1), 3) << "the chosen slice is auditioned";

    select (1u << 1, 1); // an off step: handled, nothing changes
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_TRUE (std::isnan (p().plSlice[0][1].load()));
    EXPECT_EQ (processor->mailboxes.sliceAudition.load(), -1);
}

TEST_F (EditorKeyboard, WithoutASelectionTheArrowsStepTheCurrentSliceFromTheFirst)
{
    selectTrack (3);
    slice (3);
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (editor().currentSlice[3], 0) << "no current slice: the first";
    // The request packs the track above bit 8 and the slice below it: track 3, slice 0 is 768. For
    // track 0 it equals the bare slice number.
    EXPECT_EQ (processor->mailboxes.sliceAudition.exchange (-1), (3 << 8) | 0);
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (editor().currentSlice[3], 1);
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (editor().currentSlice[3], 0) << "no wrap";
}

TEST_F (EditorKeyboard, ClickAwayDropsTheSelectionTheCurrentSliceAndRecord)
{
    selectTrack (3);
    select (0x30u, 4);
    editor().currentSlice[3] = 2;
    // A real click flips the toggle before it calls onClick, so the two are done here in that
    // order.
    editor().recordButton.setToggleState (true, juce::dontSendNotification);
    editor().recordButton.onClick();
    // Record must be on in both the editor and the processor first, or the checks for off would
    // prove nothing.
    ASSERT_TRUE (editor().recordOn);
    ASSERT_TRUE (processor->mailboxes.recordArmed.load());

    kelvotest::click (editor().backgroundCatcher, { 300.0f, 500.0f });
    EXPECT_EQ (editor().selectedSteps, 0u);
    // Step 0 and slice 0 are valid choices, so none is written as -1.
    EXPECT_EQ (editor().focusStep, -1);
    EXPECT_EQ (editor().currentSlice[3], -1);
    EXPECT_FALSE (editor().recordOn);
    EXPECT_FALSE (editor().recordButton.getToggleState());
    EXPECT_FALSE (processor->mailboxes.recordArmed.load());
}
