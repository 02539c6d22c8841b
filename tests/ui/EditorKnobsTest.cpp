/*
 * Turns the editor's knobs and switches and checks where each value lands. Without a selection a
 * drag moves the track's parameter; with steps selected, a lockable knob writes those steps' locks
 * and leaves the parameter alone. While recording, the lock goes to the step found in
 * readouts.playStep, written by the timer for a knob and by the click for a switch. Values that
 * move outside a drag must write no lock, so the order drag start, value, drag end matters
 * throughout. The other tests cover label texts, the rebuilding of attachments and the hold a drag
 * puts on the slot renderer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "platform/RelaxedOrder.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::MouseGestures;

// Counts the change gestures a parameter receives.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    // Keeps a reference and unregisters in the destructor, so a counter must go before its
    // parameter does. As a local of a test it is destroyed ahead of the fixture's processor.
    explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCount() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // The conditional picks one of the two counters itself, not a copy, and the increment then
    // applies to it.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    juce::AudioProcessorParameter& parameter;
    int begun = 0, ended = 0;
};

// The window with a track selected; knobs are turned as their drags deliver them: drag start, values, drag end.
class EditorKnobs : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor().setInstrument (kTrack);
    }
    // The value is sent synchronously so that its callbacks run between drag start and drag end;
    // an asynchronous one would arrive after the drag was over. Both drag callbacks must be set on
    // the knob, since calling an empty std::function throws.
    static void turn (juce::Slider& knob, double value)
    {
        knob.onDragStart();
        knob.setValue (value, juce::sendNotificationSync);
        knob.onDragEnd();
    }
    // Lanes are indexed by track, then step. A NaN result means the step has no lock.
    float lock (PatternModel::LockLane& lane, int step) { return lane[kTrack][step].load (relaxed); }
    // Adds the track number to the name: "level" becomes "level3".
    juce::String id (const char* base) { return base + juce::String (kTrack); }

    static constexpr int kTrack = 3;
};
} // namespace

//==============================================================================
TEST_F (EditorKnobs, LevelTurnedWithStepsTwoAndFiveSelectedWritesTheirLocksAndLeavesTheParameter)
{
    auto& e = editor();
    const float level = paramValue (id ("level"));
    // 0x24 has bits 2 and 5 set; the focus is on step 2.
    e.onSelectionChanged (0x24u, 2);

    turn (e.levelKnob, -6.0);

    auto& lanes = processor->pattern;
    // All 32 steps are read, so that a lock written to an unselected step shows up too.
    for (int s = 0; s < 32; ++s)
    {
        if (s == 2 || s == 5)
            EXPECT_FLOAT_EQ (lock (lanes.plLvl, s), -6.0f) << "step " << s;
        else
            EXPECT_TRUE (std::isnan (lock (lanes.plLvl, s))) << "step " << s;
    }
    EXPECT_EQ (paramValue (id ("level")), level) << "the track's level is untouched";
    EXPECT_EQ (e.stepGrid.lockMask, 0x24u) << "the grid marks the locked steps at once";
    EXPECT_FALSE (e.levelDragging);
    EXPECT_EQ (e.levelLabel.getText(), "LEVEL") << "at rest after the drag";
}

TEST_F (EditorKnobs, PanAndDriveKeepMovingTheirParametersWhileStepsAreSelected)
{
    auto& e = editor();
    e.onSelectionChanged (0x24u, 2);
    // The attachment carries the knob's value to the parameter, so it has to survive the selection
    // for PAN to keep working.
    ASSERT_NE (e.panAttachment, nullptr);

    turn (e.panKnob, -0.5);
    turn (e.driveKnob, 0.7);

    EXPECT_FLOAT_EQ (paramValue (id ("trkPan")), -0.5f);
    EXPECT_NEAR (paramValue (id ("drive")), 0.7f, 1e-4f);
    EXPECT_EQ (e.stepGrid.lockMask, 0u) << "no lock was written";
}

TEST_F (EditorKnobs, ADragWithoutSelectionMovesTheParameterInOneGesture)
{
    auto& e = editor();
    auto& knob = e.levelKnob;
    // A fixed size gives the mouse positions a known meaning: the drag runs from the centre, y =
    // 20, to the top edge.
    knob.setBounds (0, 0, 40, 40);
    GestureCount gestures (*processor->parameters.getParameter (id ("level")));
    const float before = paramValue (id ("level"));

    MouseGestures m (knob);
    m.press ({ 20, 20 });
    // Ten separate moves, from 18 down to 0. They must still reach the host as a single gesture,
    // with one begin and one end.
    for (int y = 18; y >= 0; y -= 2)
        m.drag ({ 20.0f, (float) y });
    // Checked before the release, because the end of the drag puts the label's name back.
    EXPECT_TRUE (e.levelDragging);
    EXPECT_NE (e.levelLabel.getText(), "LEVEL") << "the label shows the value while dragged";
    m.release ({ 20, 0 });

    EXPECT_GT (paramValue (id ("level")), before) << "dragged up, the level rose";
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    for (int s = 0; s < 32; ++s)
        EXPECT_TRUE (std::isnan (lock (processor->pattern.plLvl, s)));
}

TEST_F (EditorKnobs, KnobsMovedByTheHostTheSelectionOrCodeNeverWriteLocks)
{
    auto& e = editor();
    processor->pattern.plPitch[kTrack][4].store (7.0f);
    // Steps 4 and 5 are selected and only step 4 has a lock, 7. If the knob's move to 7 counted as
    // a turn, step 5 would receive a 7 as well.
    e.onSelectionChanged (0x30u, 4); // moves PITCH to the lock without a drag

    // Steps are still selected and the value callbacks do run; the missing drag start is all that
    // tells this from a user's turn.
    e.levelKnob.setValue (-9.0, juce::sendNotificationSync); // code, with notification
    setParam (id ("hpCutoff"), 900.0f);                      // the host

    for (int s = 0; s < 32; ++s)
    {
        EXPECT_TRUE (std::isnan (lock (processor->pattern.plLvl, s))) << s;
        EXPECT_TRUE (std::isnan (lock (processor->pattern.plHP, s))) << s;
    }
    EXPECT_TRUE (std::isnan (lock (processor->pattern.plPitch, 5))) << "the focused lock was not copied to step 6";
}

TEST_F (EditorKnobs, ShuffleWithOneStepSelectedWritesTheSharedLaneForEveryTrack)
{
    auto& e = editor();
    e.onSelectionChanged (1u << 6, 6);
    turn (e.shuffleKnob, 0.4);
    // The lane has no track index, so this one value holds for step 6 on every track.
    EXPECT_FLOAT_EQ (processor->pattern.plShuffle[6].load(), 0.4f);
    EXPECT_NEAR (paramValue ("shuffle"), 0.0f, 1e-6f) << "the global shuffle stays";
}

TEST_F (EditorKnobs, LooperAndSliceStretchLightTheirDotsAtOnce)
{
    auto& e = editor();
    e.onSelectionChanged (1u << 1, 1);
    // Set by hand because no sliced sample is loaded here.
    e.sliceKnobRow = true; // as a sliced sample lays out the knob row
    turn (e.looperKnob, 0.3);
    EXPECT_FLOAT_EQ (lock (processor->pattern.plRep, 1), 0.3f);
    EXPECT_TRUE (e.lockDots[14].isVisible()) << "without waiting for the timer";
}

//==============================================================================
TEST_F (EditorKnobs, LabelsShowValuesWhileLiveAndNamesAtRest)
{
    auto& e = editor();
    // The looper's parameter moves in steps of 0.001; the label itself reads any value.
    e.looperKnob.setNormalisableRange ({ 0.0, 1.0 });
    // The update method is held as a member pointer, so one loop can check labels that are written
    // by different methods.
    struct Case
    {
        juce::Slider* knob;
        void (KelvoEditor::*update) (bool);
        juce::Label* label;
        double value;
        const char* text;
    };
    // The values sit near the points where a text changes. The looper reads OFF at 0.0005 but 1/2
    // at 0.001; a pan of 0.004 still counts as centre, while -0.3 gives L30. Pitch keeps its sign
    // and one decimal even at zero. Slice stretch shows one plus the value, so 0.01 reads as 1.01.
    const Case cases[] = {
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 0.0005, "OFF" },
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 0.001, "1/2" },
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 0.05, "1/4" },
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 0.1, "1/8" },
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 0.15, "1/16" },
        { &e.looperKnob, &KelvoEditor::updateRepeatLabel, &e.looperLabel, 1.0, "1/128" },
        { &e.panKnob, &KelvoEditor::updatePanLabel, &e.panLabel, 0.004, "C" },
        { &e.panKnob, &KelvoEditor::updatePanLabel, &e.panLabel, -0.3, "L30" },
        { &e.panKnob, &KelvoEditor::updatePanLabel, &e.panLabel, 0.25, "R25" },
        { &e.pitchKnob, &KelvoEditor::updatePitchLabel, &e.pitchLabel, 0.0, "+0.0 ST" },
        { &e.pitchKnob, &KelvoEditor::updatePitchLabel, &e.pitchLabel, -3.5, "-3.5 ST" },
        { &e.levelKnob, &KelvoEditor::updateLevelLabel, &e.levelLabel, 3.0, "+3" },
        { &e.levelKnob, &KelvoEditor::updateLevelLabel, &e.levelLabel, -12.0, "-12" },
        { &e.timbreKnob, &KelvoEditor::updateBrightLabel, &e.timbreLabel, 0.25, "+25%" },
        { &e.timbreKnob, &KelvoEditor::updateBrightLabel, &e.timbreLabel, -0.4, "-40%" },
        { &e.sliceStretchKnob, &KelvoEditor::updateSlStretchLabel, &e.sliceStretchLabel, 0.001, "OFF" },
        { &e.sliceStretchKnob, &KelvoEditor::updateSlStretchLabel, &e.sliceStretchLabel, 0.01, "1.01\xc3\x97" },
    };
    for (const auto& c : cases)
    {
        // Sent without notification, so that the text checked below comes from the update call and
        // not from a value callback.
        c.knob->setValue (c.value, juce::dontSendNotification);
        (e.*c.update) (true);
        // The multiplication sign is stored as two UTF-8 bytes, which a JUCE string made from a
        // plain char pointer would not decode.
        EXPECT_EQ (c.label->getText(), juce::String::fromUTF8 (c.text)) << c.value;
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId), juce::Colour (0xffedddbc));
        (e.*c.update) (false);
        // True asks for the live look, false for the one at rest; each has its own colour.
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId), juce::Colour (0xd1dddddd));
    }
    EXPECT_EQ (e.looperLabel.getText(), "LOOPER");
    EXPECT_EQ (e.sliceStretchLabel.getText(), "STRETCH");
}

TEST_F (EditorKnobs, StretchReadsAtMostWhatTheSampleAllows)
{
    auto& e = editor();
    // Asks the knob for the text of a value without moving it, so no parameter changes and nothing
    // gets rendered on the way.
    const auto text = [&e] (double v) { return e.stretchKnob.getTextFromValue (v); };
    EXPECT_EQ (text (10.0), "1000%") << "no sample: the parameter's whole range";

    auto buffer = juce::ReferenceCountedObjectPtr<SampleBuffer> (new SampleBuffer());
    buffer->sampleRate = 48000.0;
    buffer->numSamples = 5 * 48000;
    {
        // SpinLock is not re-entrant, so the braces release it before the knob's text, which
        // depends on the sample in this slot, is asked for again.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotSource[kTrack] = buffer;
    }
    // Twice 5 s is 10 s, under the limit, so it reads as it is. Four times would be 20 s, so the
    // text stops at 15 / 5 = 3, or 300%.
    EXPECT_EQ (text (2.0), "200%");
    EXPECT_EQ (text (4.0), "300%") << "a 5 s sample stretches to 15 s at most";
}

TEST_F (EditorKnobs, RebuildingTheAttachmentsWhileDraggingLeavesThatLabelLive)
{
    auto& e = editor();
    e.pitchKnob.onDragStart();
    e.pitchKnob.setValue (2.0, juce::sendNotificationSync);
    // Rebuilt between drag start and drag end: the label must go on showing the value, and only
    // the release brings the name back.
    e.updatePitchAttachment (kTrack);
    EXPECT_EQ (e.pitchLabel.getText(), "+2.0 ST");
    e.pitchKnob.onDragEnd();
    EXPECT_EQ (e.pitchLabel.getText(), "PITCH");
}

TEST_F (EditorKnobs, ATrackChangeBuildsTheAttachmentsOnce)
{
    auto& e = editor();
    // Set-up has already built attachments for its own track, so only the difference counts.
    const int before = e.attachmentBuilds;
    e.setInstrument (5);
    EXPECT_EQ (e.attachmentBuilds - before, 1);
    EXPECT_EQ (e.pitchAttachment != nullptr, true);
    // Moving the new track's parameter proves where the knob is attached; a non-null attachment
    // alone could still belong to the old track.
    setParam ("pitch5", 4.0f);
    EXPECT_DOUBLE_EQ (e.pitchKnob.getValue(), 4.0) << "attached to the new track";
}

//==============================================================================
TEST_F (EditorKnobs, PitchAndStretchDragsHoldTheSlotRendererUntilTheirRelease)
{
    auto& e = editor();
    // The slot renderer's own thread takes the wake-up event, so the test reads the hold only.
    auto& slots = processor->slots;
    e.pitchKnob.onDragStart();
    EXPECT_TRUE (slots.holdRenders.load());
    // The release has to lift the hold even when nothing was turned, or the renderer would stay
    // held after a mere click on the knob.
    e.pitchKnob.onDragEnd(); // the value never changed
    EXPECT_FALSE (slots.holdRenders.load());

    e.stretchKnob.onDragStart();
    EXPECT_TRUE (slots.holdRenders.load());
    e.stretchKnob.onDragEnd();
    EXPECT_FALSE (slots.holdRenders.load());
}

TEST_F (EditorKnobs, RevWithStepsSelectedButNoneFocusedWritesWhatItShows)
{
    auto& e = editor();
    // Bits 2 and 3 are selected and the focus is -1, so no step can supply the value; the button's
    // own state, on, is written to both as 1.
    e.onSelectionChanged (0x0cu, -1);
    e.reverseButton.setToggleState (true, juce::dontSendNotification); // what a click does to a toggle
    e.reverseButton.onClick();
    EXPECT_FLOAT_EQ (lock (processor->pattern.plRev, 2), 1.0f);
    EXPECT_FLOAT_EQ (lock (processor->pattern.plRev, 3), 1.0f);
    EXPECT_EQ (paramValue (id ("reverse")), 0.0f) << "detached, the parameter stays";
}

TEST_F (EditorKnobs, TapeStopWhileRecordingAndPlayingLocksThePlayingStepAndTogglesTheParameter)
{
    auto& e = editor();
    e.recordButton.setToggleState (true, juce::dontSendNotification);
    e.recordClicked();
    // Nothing plays in this test, so the playing step is stored by hand.
    processor->readouts.playStep[kTrack].store (9);

    // The notification lets the attachment move the parameter. The lock call must follow it, since
    // the toggle's new state is what gets locked.
    e.tapeStopButton.setToggleState (true, juce::sendNotificationSync); // what a click does, attached
    e.lockSwitchClicked (e.tapeStopButton);

    EXPECT_FLOAT_EQ (lock (processor->pattern.plTape, 9), 1.0f);
    EXPECT_EQ (paramValue (id ("tapeStop")), 1.0f);

    // A playing step of -1 means stopped. The switch now goes off, yet step 9 keeps its 1 because
    // there is no step to record to.
    processor->readouts.playStep[kTrack].store (-1);
    e.tapeStopButton.setToggleState (false, juce::sendNotificationSync);
    e.lockSwitchClicked (e.tapeStopButton);
    EXPECT_FLOAT_EQ (lock (processor->pattern.plTape, 9), 1.0f) << "stopped: nothing is recorded";
}

TEST_F (EditorKnobs, RecordArmsTheProcessorClearsTheSelectionAndClickAwayEndsIt)
{
    auto& e = editor();
    // The selection takes the level knob off its parameter; that it is attached again further down
    // shows that arming record really ended the selection.
    e.onSelectionChanged (0x24u, 2);
    e.recordButton.setToggleState (true, juce::dontSendNotification);
    e.recordButton.onClick();

    EXPECT_TRUE (e.recordOn);
    EXPECT_TRUE (processor->mailboxes.recordArmed.load());
    EXPECT_EQ (e.selectedSteps, 0u);
    EXPECT_NE (e.levelAttachment, nullptr) << "the knobs are back on their parameters";

    e.clickAway();
    EXPECT_FALSE (e.recordOn);
    EXPECT_FALSE (e.recordButton.getToggleState());
    EXPECT_FALSE (processor->mailboxes.recordArmed.load());
}

TEST_F (EditorKnobs, RecordingWritesTheDraggedPitchAtThePlayingStepOnTheNextTick)
{
    auto& e = editor();
    e.recordButton.setToggleState (true, juce::dontSendNotification);
    e.recordClicked();
    processor->readouts.playStep[kTrack].store (3);

    e.pitchKnob.onDragStart();
    e.pitchKnob.setValue (5.0, juce::sendNotificationSync);
    EXPECT_TRUE (std::isnan (lock (processor->pattern.plPitch, 3))) << "the drag itself writes no lock";
    // The tick is called by hand while the drag is still open: it takes the knob's 5 and writes it
    // at step 3, the playing step. After the drag end there would be no live knob to record.
    e.timerCallback();
    e.pitchKnob.onDragEnd();

    EXPECT_FLOAT_EQ (lock (processor->pattern.plPitch, 3), 5.0f);
    // Shifting by 3 brings step 3's bit to the bottom: the same tick that wrote the lock also
    // marked it in the grid.
    EXPECT_TRUE ((e.stepGrid.lockMask >> 3) & 1u);
    for (int s = 0; s < 32; ++s)
        if (s != 3)
            EXPECT_TRUE (std::isnan (lock (processor->pattern.plPitch, s))) << s;
}
