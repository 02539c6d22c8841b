/*
 * Checks that the editor's views are connected to each other, in two ways. The first test only
 * asks whether each listed callback holds something and calls none of them. The later tests call
 * callbacks directly, as a view would on a gesture, and watch the result in another view, in the
 * editor's own fields or in the processor. GoogleTest builds a new fixture object for each test,
 * so callbacks replaced or emptied in one test do not carry over through it to the next.
 */
#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"

namespace
{
// A processor and its window: what the constructor installed into the views.
using EditorWiring = kelvotest::EditorTest;

// One row of the callback table: a label for the failure message and the result of the check. It
// keeps no reference to the callback itself.
struct Installed
{
    // Not owned. The rows below pass string literals, which live for the whole program; a pointer
    // into a temporary string would dangle by the time the loop prints it.
    const char* name;
    // Read once, when the row is built. Emptying the callback afterwards does not change it.
    bool set;
};

// A template because the callbacks have different signatures and so different types; the only
// thing asked of Function is that it converts to bool. Taking it by const reference avoids copying
// the callable and whatever it captured.
template <typename Function>
Installed installed (const char* name, const Function& f)
{
    // The cast has to be written out: the bool conversion of std::function is explicit, so the
    // braces would not accept f as it is.
    return { name, static_cast<bool> (f) };
}
} // namespace

// The table is kept by hand. A callback added to a view is covered only once it has a row here,
// and the label must be kept in step with the expression beside it, since nothing compares the two
// and a wrong label would send the reader of a failure to the wrong view.
TEST_F (EditorWiring, EveryCallbackOfEveryViewIsInstalledAtConstruction)
{
    auto& e = editor();
    // Every flag is taken while this array is initialised, before anything else in the test runs,
    // so the rows show the state the window had when the fixture handed it over.
    const Installed callbacks[] = {
        // Views of the frame and the chrome
        installed ("tabs.onSelect", e.tabs.onSelect),
        installed ("tabs.onRename", e.tabs.onRename),
        installed ("tabs.onToggleMute", e.tabs.onToggleMute),
        installed ("tabs.onToggleSolo", e.tabs.onToggleSolo),
        installed ("presetMenu.onPick", e.presetMenu.onPick),
        installed ("header.onTitleClick", e.header.onTitleClick),
        installed ("header.onClickAway", e.header.onClickAway),
        installed ("aboutScreen.onClose", e.aboutScreen.onClose),
        installed ("badge.onClick", e.badge.onClick),
        installed ("modePicker.onModeChanged", e.modePicker.onModeChanged),
        // Small widgets
        installed ("backgroundCatcher.onClick", e.backgroundCatcher.onClick),
        installed ("diceIcon.onClick", e.diceIcon.onClick),
        installed ("patternWord.onClick", e.patternWord.onClick),
        installed ("notesWord.onClick", e.notesWord.onClick),
        installed ("exportHandle.onClick", e.exportHandle.onClick),
        installed ("undoButton.onClick", e.undoButton.onClick),
        installed ("envToggle.onSelect", e.envToggle.onSelect),
        installed ("envToggle.onEnable", e.envToggle.onEnable),
        installed ("fxPrev.onClick", e.fxPrev.onClick),
        installed ("fxNext.onClick", e.fxNext.onClick),
        installed ("synthButton.onClick", e.synthButton.onClick),
        installed ("auditionPad.onPress", e.auditionPad.onPress),
        installed ("auditionPad.onRelease", e.auditionPad.onRelease),
        // Sequencer views
        installed ("stepGrid.onStepDragged", e.stepGrid.onStepDragged),
        installed ("stepGrid.onStepToggled", e.stepGrid.onStepToggled),
        installed ("stepGrid.onVelocityChanged", e.stepGrid.onVelocityChanged),
        installed ("stepGrid.onSubVelocityChanged", e.stepGrid.onSubVelocityChanged),
        installed ("stepGrid.onRatchetCycled", e.stepGrid.onRatchetCycled),
        installed ("stepGrid.onGateLengthChanged", e.stepGrid.onGateLengthChanged),
        installed ("stepGrid.onLengthChanged", e.stepGrid.onLengthChanged),
        installed ("stepGrid.onSelectionChanged", e.stepGrid.onSelectionChanged),
        installed ("stepGrid.onNudge", e.stepGrid.onNudge),
        installed ("stepGrid.onNudgeReset", e.stepGrid.onNudgeReset),
        installed ("stepGrid.onStepPanChanged", e.stepGrid.onStepPanChanged),
        installed ("stepGrid.onClickAway", e.stepGrid.onClickAway),
        installed ("stepGrid.onStepPitchChanged", e.stepGrid.onStepPitchChanged),
        installed ("stepGrid.onSliceLaneStep", e.stepGrid.onSliceLaneStep),
        installed ("stepGrid.onSelectionDragged", e.stepGrid.onSelectionDragged),
        installed ("stepGrid.onFollowSlice", e.stepGrid.onFollowSlice),
        installed ("actionBar.onClearPattern", e.actionBar.onClearPattern),
        installed ("actionBar.onToggleChromatic", e.actionBar.onToggleChromatic),
        installed ("actionBar.onToggleFill", e.actionBar.onToggleFill),
        installed ("actionBar.onRandomVelocityStart", e.actionBar.onRandomVelocityStart),
        installed ("actionBar.onRandomVelocityAmount", e.actionBar.onRandomVelocityAmount),
        installed ("actionBar.onScaleVelocityStart", e.actionBar.onScaleVelocityStart),
        installed ("actionBar.onScaleVelocity", e.actionBar.onScaleVelocity),
        installed ("actionBar.onRandomPanStart", e.actionBar.onRandomPanStart),
        installed ("actionBar.onRandomPanAmount", e.actionBar.onRandomPanAmount),
        installed ("actionBar.onPanLaneShown", e.actionBar.onPanLaneShown),
        installed ("actionBar.onClickAway", e.actionBar.onClickAway),
        installed ("cycleBox.getTrack", e.cycleBox.getTrack),
        installed ("cycleBox.getSelection", e.cycleBox.getSelection),
        installed ("cycleBox.getPrimaryStep", e.cycleBox.getPrimaryStep),
        installed ("cycleBox.onClearAutomation", e.cycleBox.onClearAutomation),
        // Sample views
        installed ("sampleEditor.getPlayhead", e.sampleEditor.getPlayhead),
        installed ("sampleEditor.onTrimStart", e.sampleEditor.onTrimStart),
        installed ("sampleEditor.onTrim", e.sampleEditor.onTrim),
        installed ("sampleEditor.onTrimEnd", e.sampleEditor.onTrimEnd),
        installed ("sampleEditor.onClick", e.sampleEditor.onClick),
        installed ("sampleEditor.onLocate", e.sampleEditor.onLocate),
        installed ("sampleEditor.onScroll", e.sampleEditor.onScroll),
        installed ("sampleEditor.onZoom", e.sampleEditor.onZoom),
        installed ("sampleEditor.onPickSlice", e.sampleEditor.onPickSlice),
        installed ("sampleEditor.onSlicesEdited", e.sampleEditor.onSlicesEdited),
        installed ("sampleEditor.onAuditionSlice", e.sampleEditor.onAuditionSlice),
        installed ("sampleEditor.onSliceDrag", e.sampleEditor.onSliceDrag),
        installed ("sampleEditor.onLoop", e.sampleEditor.onLoop),
        installed ("sampleEditor.interceptClick", e.sampleEditor.interceptClick),
        installed ("cropOverlay.onChange", e.cropOverlay.onChange),
        installed ("cropOverlay.onConfirm", e.cropOverlay.onConfirm),
        installed ("cropOverlay.onCancel", e.cropOverlay.onCancel),
        installed ("browser.onPick", e.browser.onPick),
        installed ("browser.onClosed", e.browser.onClosed),
        installed ("modeSquares.isChromatic", e.modeSquares.isChromatic),
        installed ("modeSquares.onToggleChromatic", e.modeSquares.onToggleChromatic),
        installed ("modeSquares.isSliceBlocked", e.modeSquares.isSliceBlocked),
        installed ("modeSquares.onChanged", e.modeSquares.onChanged),
        installed ("modeSquares.onSliceModeRequest", e.modeSquares.onSliceModeRequest),
        installed ("slicePrompt.onGenerateSlices", e.slicePrompt.onGenerateSlices),
        installed ("slicePrompt.onReplaceSample", e.slicePrompt.onReplaceSample),
        installed ("slicePrompt.onLeaveSliceMode", e.slicePrompt.onLeaveSliceMode),
        installed ("infoStrip.onSlicesChanged", e.infoStrip.onSlicesChanged),
        installed ("infoStrip.onBarsChanged", e.infoStrip.onBarsChanged),
        installed ("infoStrip.onRepaintSample", e.infoStrip.onRepaintSample),
        installed ("infoStrip.onResetSlices", e.infoStrip.onResetSlices),
        // Panels
        installed ("fxDrawer.getSelection", e.fxDrawer.getSelection),
        installed ("fxDrawer.getPrimaryStep", e.fxDrawer.getPrimaryStep),
        installed ("fxDrawer.onStepLocksChanged", e.fxDrawer.onStepLocksChanged),
        installed ("masterBox.onSelectTrack", e.masterBox.onSelectTrack),
        installed ("masterBox.getFeedback", e.masterBox.getFeedback),
        installed ("masterBox.onFeedbackChanged", e.masterBox.onFeedbackChanged),
        installed ("synthPage.onMake", e.synthPage.onMake),
        installed ("synthPage.onPreview", e.synthPage.onPreview),
        installed ("synthPage.onSave", e.synthPage.onSave),
        installed ("synthPage.onUse", e.synthPage.onUse),
        installed ("synthPage.onCancel", e.synthPage.onCancel),
        installed ("synthPage.onKindChanged", e.synthPage.onKindChanged),
        // The framework's buttons with a click of their own
        installed ("presetButton.onClick", e.presetButton.onClick),
        installed ("presetPrev.onClick", e.presetPrev.onClick),
        installed ("presetNext.onClick", e.presetNext.onClick),
        installed ("recordButton.onClick", e.recordButton.onClick),
        installed ("reverseButton.onClick", e.reverseButton.onClick),
        installed ("tapeStopButton.onClick", e.tapeStopButton.onClick),
        installed ("sampleButton.onClick", e.sampleButton.onClick),
        installed ("samplePrev.onClick", e.samplePrev.onClick),
        installed ("sampleNext.onClick", e.sampleNext.onClick),
    };
    // EXPECT rather than ASSERT, so the loop goes on after a failure and one run lists every empty
    // callback by name.
    for (const auto& c : callbacks)
        EXPECT_TRUE (c.set) << c.name << " is empty";

    // These views come in groups, so they are checked in loops instead of table rows, and the lane
    // or page each element carries tells which one failed.
    for (auto& dot : e.lockDots)
        EXPECT_TRUE (static_cast<bool> (dot.onClick)) << "lock dot " << dot.lane;
    for (auto& name : e.fxNames)
        EXPECT_TRUE (static_cast<bool> (name.onClick)) << "effect name of page " << name.page;
    for (auto& press : e.pressOpens)
        EXPECT_TRUE (static_cast<bool> (press.onPress)) << "send press of page " << press.page;

    // Every knob has its three drag callbacks.
    const std::pair<const char*, juce::Slider*> knobs[] = {
        { "level", &e.levelKnob },     { "pan", &e.panKnob },
        { "drive", &e.driveKnob },     { "delay", &e.delayKnob },
        { "reverb", &e.reverbKnob },   { "pitch", &e.pitchKnob },
        { "hp", &e.hpKnob },           { "lp", &e.lpKnob },
        { "shuffle", &e.shuffleKnob }, { "attack", &e.attackKnob },
        { "decay", &e.decayKnob },     { "stretch", &e.stretchKnob },
        { "looper", &e.looperKnob },   { "sliceStretch", &e.sliceStretchKnob },
        { "timbre", &e.timbreKnob },   { "output", &e.outputKnob },
    };
    // The table holds plain pointers to sliders that belong to the editor; they are valid only
    // while the window is open.
    for (const auto& [name, knob] : knobs)
    {
        // The three are checked one by one so that the message says which part of the gesture is
        // missing. A JUCE slider skips an empty callback silently, so a missing one would
        // otherwise show only as a knob that does not do its work.
        EXPECT_TRUE (static_cast<bool> (knob->onDragStart)) << name << " drag start";
        EXPECT_TRUE (static_cast<bool> (knob->onValueChange)) << name << " value change";
        EXPECT_TRUE (static_cast<bool> (knob->onDragEnd)) << name << " drag end";
    }
}

// Works by swapping the callback at the far end of each forward for a recorder, then calling the
// near end. The recorders capture locals by reference, and the second half empties all three
// targets, so none of them is still installed when those locals go out of scope.
TEST_F (EditorWiring, ForwardingCallbacksReachTheTargetsContentAtTheTimeOfTheGesture)
{
    auto& e = editor();
    // The targets are replaced after construction: a forward that copied them at installation would miss this.
    std::vector<int> selected;
    int chromaticToggles = 0, titleClicks = 0;
    e.tabs.onSelect = [&selected] (int track) { selected.push_back (track); };
    e.actionBar.onToggleChromatic = [&chromaticToggles] { ++chromaticToggles; };
    e.header.onTitleClick = [&titleClicks] { ++titleClicks; };

    // Two different tracks, with 0 last: the list must become 5, 0, which shows that the argument
    // passes through unchanged, that the order is kept and that track 0 is forwarded like any
    // other.
    e.masterBox.onSelectTrack (5);
    e.masterBox.onSelectTrack (0);
    EXPECT_EQ (selected, (std::vector<int> { 5, 0 })) << "the master box's strips select through the tabs";
    e.modeSquares.onToggleChromatic();
    EXPECT_EQ (chromaticToggles, 1) << "the CHROM square toggles through the action bar";
    e.badge.onClick();
    EXPECT_EQ (titleClicks, 1) << "the badge opens what the header title opens";

    // With the targets emptied, a forward does nothing rather than fail.
    e.tabs.onSelect = nullptr;
    // Calling an empty std::function throws std::bad_function_call, which GoogleTest would report
    // as a failure of this test. Each forward therefore has to look at its target before calling
    // it.
    e.actionBar.onToggleChromatic = nullptr;
    e.header.onTitleClick = nullptr;
    e.masterBox.onSelectTrack (2);
    e.modeSquares.onToggleChromatic();
    e.badge.onClick();
    // Still the entries 5 and 0. Had the call with track 2 reached the old recorder, the size
    // would be 3.
    EXPECT_EQ (selected.size(), 2u);
}

// Sets the state first and calls the readers afterwards, so a reader that had captured values at
// construction would give old answers.
TEST_F (EditorWiring, ReadersAnswerTheEditorsSelectionAndTrack)
{
    auto& e = editor();
    setParam ("instrumentType", 3.0f);
    // One bit per step: steps 4 and 9 give 16 + 512 = 528. The focused step set next is one of the
    // two, so the selection and the primary step agree with each other.
    e.selectedSteps = (1u << 4) | (1u << 9);
    e.focusStep = 9;

    EXPECT_EQ (e.cycleBox.getTrack(), 3);
    EXPECT_EQ (e.cycleBox.getSelection(), (1u << 4) | (1u << 9));
    EXPECT_EQ (e.cycleBox.getPrimaryStep(), 9);
    EXPECT_EQ (e.fxDrawer.getSelection(), (1u << 4) | (1u << 9));
    EXPECT_EQ (e.fxDrawer.getPrimaryStep(), 9);

    // Bit n belongs to track n, and track 3 was selected above. 1 << 3 is 8 and has that bit set.
    processor->setStateProperty ("chromaticMask", 1 << 3);
    EXPECT_TRUE (e.modeSquares.isChromatic()) << "the selected track's chromatic bit";
    // 1 << 2 is 4: the mask is not zero, but bit 3 is clear. The answer must be false, which a
    // reader testing the whole mask against zero would get wrong.
    processor->setStateProperty ("chromaticMask", 1 << 2);
    EXPECT_FALSE (e.modeSquares.isChromatic());
}

// Mode 3 and then mode 0 are both expected, so a callback that does nothing cannot pass, whichever
// mode the window opens in.
TEST_F (EditorWiring, TheModePickerSwitchesTheEditorsMode)
{
    auto& e = editor();
    e.modePicker.onModeChanged (3);
    EXPECT_EQ (e.getMode(), 3);
    // The processor holds the mode as well, in an atomic, and the one callback has to update both
    // the editor and this value.
    EXPECT_EQ (processor->editorMode.load(), 3);
    e.modePicker.onModeChanged (0);
    EXPECT_EQ (e.getMode(), 0);
}
