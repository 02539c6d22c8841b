#include "ui/PluginEditor.h"

// The effects drawer's and the info strip's handlers.

void KelvoEditor::resetSlices()
{
    // Not built yet: in slice mode forgets the fill and the groove and lays the slices on the steps again
}
