#include "ui/PluginEditor.h"

// The preset selectors and the preset menu: listing, loading, saving and stepping through preset files.

void KelvoEditor::openPresetMenu()
{
    // Not built yet: lists the presets folder and opens the preset menu
}

void KelvoEditor::cyclePreset (int)
{
    // Not built yet: loads the previous or next preset file in sorted order, wrapping
}

void KelvoEditor::presetPicked (int)
{
    // Not built yet: loads, saves or resets as the menu item says, then resynchronises the editor
}

void KelvoEditor::loadPresetFile (const juce::File&)
{
    // Not built yet: applies the preset file's state and resynchronises the tabs and the sample name
}

juce::File KelvoEditor::getPresetsFolder()
{
    // Not built yet: Documents/"Kelvo Presets", created when missing
    return {};
}
