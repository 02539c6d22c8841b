#include "ui/PluginEditor.h"

// The sample browser's opening, stepping through a sample's folder, and the user's samples.

void KelvoEditor::showSampleList()
{
    // Not built yet: opens the sample browser at the selected track's sample
}

void KelvoEditor::cycleSample (int)
{
    // Not built yet: loads the previous or next file of the sample's folder
}

void KelvoEditor::scanUserSamples()
{
    // Not built yet: makes the factory folders and refreshes the sample name
}
