#include "ui/PluginEditor.h"

// Fill variations: a new fill for the selected track rolled as a variation of its main pattern.

void KelvoEditor::rollFillVariation()
{
    // Not built yet: makes a new fill for the selected track when its fill is on
}
