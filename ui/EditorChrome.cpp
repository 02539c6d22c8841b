#include "ui/PluginEditor.h"

// The header, the about screen and the badge.

void KelvoEditor::showAboutScreen()
{
    // The screen is a direct child of the editor, so it covers the scaled content at the window's resolution.
    if (aboutScreen.getParentComponent() != this)
        addChildComponent (aboutScreen);
    aboutScreen.setBounds (getLocalBounds());
    aboutScreen.setVisible (true);
    aboutScreen.toFront (false);
}

void KelvoEditor::closeAboutScreen() { aboutScreen.setVisible (false); }
