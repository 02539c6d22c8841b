#include "ui/PluginEditor.h"

// Keyboard shortcuts, the press listener on the content, and click-away.

bool KelvoEditor::keyPressed (const juce::KeyPress&)
{
    // Not built yet: undo, mute keys, mode and track stepping, step copy and paste, slice stepping, delete
    return false;
}

void KelvoEditor::mouseDown (const juce::MouseEvent&)
{
    // Not built yet: disarms the confirmations armed elsewhere and closes the pan lane on a press outside it
}

void KelvoEditor::clickAway()
{
    // Not built yet: drops the armed dots, the step selection, the current slice and RECORD
}
