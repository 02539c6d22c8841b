#include "ui/PluginEditor.h"

// The play-mode squares and the slice prompt's answers.

bool KelvoEditor::sliceBlocked()
{
    // Not built yet: whether the selected track's sound carries an FM patch, which cannot be sliced
    return false;
}

void KelvoEditor::playModeChanged()
{
    // Not built yet: re-derives the slices and their layout in slice mode, then syncSampleEditor
}

void KelvoEditor::requestSliceMode (bool)
{
    // Not built yet: closes the drawer and opens the slice prompt
}

void KelvoEditor::generateSlices (int)
{
    // Not built yet: turns slice mode on and lays the slices on the steps
}

void KelvoEditor::leaveSliceMode (int)
{
    // Not built yet: turns slice mode off and resets the pattern
}
