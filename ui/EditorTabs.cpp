#include "ui/PluginEditor.h"

// Track selection and the tabs: the selected track pushed into every view, the tabs' rename, mute and
// solo, and the dimming of the track's controls while the selected track is silenced.

void KelvoEditor::setInstrument (int)
{
    // Not built yet: selects the track everywhere: parameter, tabs, fill light, attachments, selection, grid
}

void KelvoEditor::renameTrack (int, const juce::String&)
{
    // Not built yet: stores or removes the user track's slot name
}

void KelvoEditor::toggleMute (int)
{
    // Not built yet: flips "mute" + track in one change gesture
}

void KelvoEditor::toggleSolo (int)
{
    // Not built yet: flips "solo" + track in one change gesture, then repaints the master box
}

void KelvoEditor::applyMuteDim()
{
    // Not built yet: gives the track panel's and the sequencer's controls the mute dim's opacity
}
