#include "ui/PluginEditor.h"

// Loading a picked or stepped sample file, locating a missing one, and the trims of a new sound.

void KelvoEditor::useSampleFile (const juce::File&, bool)
{
    // Not built yet: loads the file into the selected slot, auditioning it when asked
}

void KelvoEditor::locateSample (int)
{
    // Not built yet: asks where the missing sample went and reloads it from there
}

void KelvoEditor::resetTrim (int)
{
    // Not built yet: puts the track's trim back to the whole sound
}
