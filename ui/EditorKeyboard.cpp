#include "ui/PluginEditor.h"

// Keyboard shortcuts, the press listener on the content, and click-away.

bool KelvoEditor::keyPressed (const juce::KeyPress&)
{
    // Not built yet: undo, mute keys, mode and track stepping, step copy and paste, slice stepping, delete
    return false;
}

void KelvoEditor::mouseDown (const juce::MouseEvent& e)
{
    // The pressed control has had the press already; a confirmation armed anywhere else is dropped.
    auto* pressed = e.eventComponent;
    const auto* dot = dynamic_cast<LockDot*> (pressed);
    if (dot == nullptr || ! dot->armed)
        disarmDots();
    if (cycleBox.armedClear >= 0 && pressed != &cycleBox)
    {
        cycleBox.armedClear = -1;
        cycleBox.repaint();
    }
    // Not built yet: the action bar's CLEAR PATTERN confirmation and its pan lane close on a press elsewhere
}

void KelvoEditor::clickAway()
{
    disarmDots();
    if (selectedSteps != 0)
        onSelectionChanged (0, -1);
    const int t = selectedTrack();
    if (kelvo() != nullptr && currentSlice[t] >= 0)
    {
        currentSlice[t] = -1;
        syncSampleEditor();
    }
    if (recordOn)
    {
        recordButton.setToggleState (false, juce::dontSendNotification);
        if (recordButton.onClick)
            recordButton.onClick();
    }
}
