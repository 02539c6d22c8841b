#include "ui/PluginEditor.h"

// Slot status: the tabs' names and problem marks, the selected slot's load notice, the sample name button and
// the title of a slot.

void KelvoEditor::syncSlotStatus()
{
    // Not built yet: refreshes the tab names, their problem marks and the selected slot's load notice
}

void KelvoEditor::updateSampleDisplay()
{
    // Not built yet: writes the selected slot's sample name on the sample name button
}

juce::String KelvoEditor::slotTitle (int) const
{
    // Not built yet: the track's display number and upper-cased slot name
    return {};
}
