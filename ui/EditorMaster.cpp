#include "ui/PluginEditor.h"

// The master box's answers, the effect names and the send presses that choose the effects page, the drawer's
// track arrows, the OUTPUT knob's label and the level meter.

void KelvoEditor::fxNameClicked (int)
{
    // Not built yet: shows the page, or no page when it already was the chosen one
}

void KelvoEditor::sendPressed (int)
{
    // Not built yet: shows the page
}

void KelvoEditor::selectNeighbourTrack (int)
{
    // Not built yet: selects the previous or next track in tab order, wrapping, through the tabs
}

float KelvoEditor::masterFeedback()
{
    // Not built yet: the focused or playing step's feedback lock, else "masterFdbk"
    return 0.0f;
}

void KelvoEditor::setMasterFeedback (float)
{
    // Not built yet: writes the selected steps' feedback locks, else sets "masterFdbk"
}

void KelvoEditor::updateOutputLabel (bool)
{
    // Not built yet: sets the OUTPUT knob's label
}

void KelvoEditor::outputDragStarted()
{
    // Not built yet: the OUTPUT label goes live
}

void KelvoEditor::outputValueChanged()
{
    // Not built yet: the OUTPUT label follows the value while it is live
}

void KelvoEditor::outputDragEnded()
{
    // Not built yet: the OUTPUT label rests
}

void KelvoEditor::updateLevelMeter()
{
    // Not built yet: feeds the output peak to the level meter
}
