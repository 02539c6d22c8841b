#include "ui/PluginEditor.h"

// Files dropped on the window: the drag target, the drop onto the selected track and the replace prompt's answer.

bool KelvoEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    // Not built yet: takes drops of audio and recipe files
    return false;
}

void KelvoEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    // Not built yet: shows where the files would load
}

void KelvoEditor::fileDragExit (const juce::StringArray&)
{
    // Not built yet: hides the drop highlight
}

void KelvoEditor::filesDropped (const juce::StringArray&, int, int)
{
    // Not built yet: loads the dropped files, asking first when the track holds a sound
}

void KelvoEditor::applyDrop (const juce::StringArray&)
{
    // Not built yet: loads the first usable file, queues long files for cropping
}

void KelvoEditor::selectDropped (const SampleRef&)
{
    // Not built yet: loads the reference into the selected slot
}

void KelvoEditor::replaceSample (int)
{
    // Not built yet: applies the files kept from the drop (applyDrop of pendingDrop)
}
