#include "ui/PluginEditor.h"

// The crop queue: long files wait for the 30-second crop overlay one at a time.

void KelvoEditor::startNextCrop()
{
    // Not built yet: opens the next queued file in the crop overlay
}

void KelvoEditor::auditionCrop (double)
{
    // Not built yet: previews 30 seconds from that point
}

void KelvoEditor::finishCrop (bool)
{
    // Not built yet: ends the open crop, loading it when confirmed, then opens the next
}

void KelvoEditor::cancelAllCrops()
{
    // Not built yet: drops the queue and the open crop
}
