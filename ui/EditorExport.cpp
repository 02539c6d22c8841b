#include "ui/PluginEditor.h"

// The loop export handle.

void KelvoEditor::openExportMenu()
{
    // Not built yet: fills the export menu with the track names and shows it in front
}
