#include "ui/PluginEditor.h"

// The header, the about screen and the badge.

void KelvoEditor::showAboutScreen()
{
    // Not built yet: shows the about screen over the whole window, in front of everything
}

void KelvoEditor::closeAboutScreen()
{
    // Not built yet: hides the about screen
}
