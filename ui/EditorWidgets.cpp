#include "ui/PluginEditor.h"

// The editor's small widgets: the Audition pad and the hover tip cards.

void KelvoEditor::auditionPressed()
{
    // Not built yet: posts the selected track to the processor's pad mailbox
}

void KelvoEditor::auditionReleased()
{
    // Not built yet: sets the processor's release flag for held voices
}

void KelvoEditor::animateTips (float)
{
    // Not built yet: fades and places the five tip cards
}
