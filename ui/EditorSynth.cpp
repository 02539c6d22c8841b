#include "ui/PluginEditor.h"

// The drum synthesis page over the sample area and the SYNTHESIZE word that opens it.

void KelvoEditor::toggleSynthPage()
{
    // Not built yet: opens the synthesis page for the track, or closes it, then layoutMode and syncSynthDark
}

void KelvoEditor::synthMake (bool)
{
    // Not built yet: starts the synthesis worker
}

void KelvoEditor::synthPreview()
{
    // Not built yet: auditions the synthesized sound
}

void KelvoEditor::synthSave()
{
    // Not built yet: writes the recipe file, loads it into the slot, records it in the browser store
}

void KelvoEditor::synthUse()
{
    // Not built yet: closes the page keeping the sound
}

void KelvoEditor::synthKindChanged (int)
{
    // Not built yet: remembers the kind for the track
}

void KelvoEditor::closeSynth()
{
    // Not built yet: closes the page, restoring the previous sound and trims when one was made
}

void KelvoEditor::syncSynthDark()
{
    // Not built yet: dims and disables the mode squares and the envelope toggle while the page is open
}
