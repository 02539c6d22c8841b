#include "ui/PluginEditor.h"

// The step selection and the parameter locks it shows: the grid's lock marks, the lock dots beside the
// lockable controls with their two-click clearing, and clearing the selected steps' automation.

void KelvoEditor::onSelectionChanged (juce::uint32 mask, int focus)
{
    // The least the keyboard and click-away need until the lock editing comes: the selection, mirrored in the grid.
    selectedSteps = mask;
    focusStep = focus;
    stepGrid.selection.mask = mask;
    stepGrid.selection.primaryStep = stepGrid.selection.anchorStep = focus;
    stepGrid.repaint();
}

void KelvoEditor::refreshPLockMask()
{
    // Not built yet: recomputes the grid's lock marks of the selected track from every lock lane
}

void KelvoEditor::syncLockDots()
{
    // Not built yet: shows, hides and disarms the lock dots and places the delete pill
}

void KelvoEditor::disarmDots()
{
    // Not built yet: disarms every lock dot
}

void KelvoEditor::lockDotClicked (LockDot&)
{
    // Not built yet: arms the dot on the first click, clears its lane's locks on the selected steps on the second
}

void KelvoEditor::clearAutomation()
{
    // Not built yet: deletes every lock of the selected steps (or of every step) of the selected track
}

void KelvoEditor::clearStepAutomation (bool)
{
    // Not built yet: clearAutomation, with the selection emptied for the call when all, then onSelectionChanged
}
