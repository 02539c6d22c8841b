#include "ui/PluginEditor.h"

// The loop export handle.

void KelvoEditor::openExportMenu()
{
    // The card renders and writes the loops itself; a second click closes it.
    exportMenu.show();
}
