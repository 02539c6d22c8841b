#include "ui/PluginEditor.h"

// The dice of the pattern randomiser: one-shot patterns, notes and slice patterns, and the two target words.

void KelvoEditor::rollRandomPattern()
{
    // Not built yet: rolls a new pattern, notes or slice pattern for the selected track
}

void KelvoEditor::rollRandomNotes()
{
    // Not built yet: rolls new pitch locks for the on-steps of a chromatic track
}

void KelvoEditor::chooseDiceTarget (bool)
{
    // Not built yet: sets or clears the track's bit of the processor's note dice mask, then syncRandSwitch
}

void KelvoEditor::syncRandSwitch()
{
    // Not built yet: brings the dice words, their layout and the dice hint up to date
}
