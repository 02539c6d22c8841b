#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "state/PresetFiles.h"

// The preset selectors and the preset menu: listing, loading, saving and stepping through preset files. The
// folder listing is the preset list; a preset's name is its file name without the extension.

namespace
{
const char* const kDefaultSaveName = "My Preset";
} // namespace

juce::File KelvoEditor::getPresetsFolder() { return PresetFiles::folder(); }

void KelvoEditor::showPresetName (bool defaultWhenEmpty)
{
    // The button repaints only when its text changes.
    presetButton.setButtonText (PresetFiles::label (presetName, defaultWhenEmpty));
}

void KelvoEditor::openPresetMenu()
{
    const auto folder = getPresetsFolder();
    presetFiles = PresetFiles::list (folder);

    std::vector<PresetMenu::Item> rows;
    for (int i = 0; i < presetFiles.size(); ++i)
    {
        const auto name = PresetFiles::nameOf (presetFiles[i]);
        rows.push_back ({ name.toUpperCase(), i + 1, name == presetName, true });
    }
    if (rows.empty())
        rows.push_back ({ "(no presets saved)", -1, false, false });

    std::vector<PresetMenu::Item> actions;
    const auto current = PresetFiles::fileFor (folder, presetName);
    if (presetName.isNotEmpty() && current.existsAsFile())
        actions.push_back ({ "SAVE (OVERWRITE \"" + presetName.toUpperCase() + "\")", PresetMenu::kSave, false, true });
    actions.push_back ({ "SAVE AS NEW" + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")), PresetMenu::kSaveAsNew,
                         false, true });
    actions.push_back ({ {}, 0, false, true });
    actions.push_back ({ "INIT (RESET TO DEFAULT)", PresetMenu::kInit, false, true });
    actions.push_back ({ "OPEN PRESETS FOLDER", PresetMenu::kOpenFolder, false, true });
    presetMenu.open (std::move (rows), std::move (actions));
}

void KelvoEditor::presetPicked (int id)
{
    if (id >= 1 && id <= presetFiles.size())
        loadPresetFile (presetFiles[id - 1]);
    else if (id == PresetMenu::kSave)
    {
        // A stored name that is not a plain file name has no file to overwrite.
        const auto file = PresetFiles::fileFor (getPresetsFolder(), presetName);
        if (file != juce::File())
            savePresetFile (file);
    }
    else if (id == PresetMenu::kSaveAsNew)
        promptSaveAs();
    else if (id == PresetMenu::kInit)
        initPreset();
    else if (id == PresetMenu::kOpenFolder)
        getPresetsFolder().startAsProcess();
}

void KelvoEditor::promptSaveAs()
{
    const auto name = presetName.isNotEmpty() ? presetName : juce::String (kDefaultSaveName);
    const auto folder = getPresetsFolder();
    fileChooser = std::make_unique<juce::FileChooser> ("Save Preset",
                                                       PresetFiles::childOf (folder, name + PresetFiles::kExtension),
                                                       juce::String ("*") + PresetFiles::kExtension);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();
                                  if (chosen != juce::File())
                                      savePresetFile (PresetFiles::withPresetExtension (chosen));
                              });
}

bool KelvoEditor::savePresetFile (const juce::File& file)
{
    auto* k = kelvo();
    if (k == nullptr)
        return false;
    // A save that did not reach the disk leaves the old file, and the old name on the button.
    if (PresetFiles::write (k->getCompleteState(), file).failed())
        return false;
    presetName = PresetFiles::nameOf (file);
    showPresetName (false);
    // After the write: the file carries the name that was current before it.
    k->setStateProperty (kPresetNameKey, presetName);
    return true;
}

void KelvoEditor::loadPresetFile (const juce::File& file)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    juce::String error;
    const auto tree = PresetFiles::read (file, k->parameters.state.getType().toString(), error);
    if (! tree.isValid())
        return; // nothing changes, the label included

    // A load is the producer's own edit: the undo watch makes it one step.
    lastUserInputMs = nowMs();
    k->applyState (tree);
    presetName = PresetFiles::nameOf (file);
    showPresetName (false);
    k->setStateProperty (kPresetNameKey, presetName);

    reloadGridSteps();
    syncInstrumentButton (selectedTrack());
    updateSampleDisplay();
}

void KelvoEditor::cyclePreset (int direction)
{
    const auto files = PresetFiles::list (getPresetsFolder());
    if (files.isEmpty())
        return;
    int index = -1;
    for (int i = 0; i < files.size(); ++i)
        if (PresetFiles::nameOf (files[i]) == presetName)
            index = i;
    if (index >= 0)
        index = ((index + direction) % files.size() + files.size()) % files.size();
    else
        index = direction < 1 ? files.size() - 1 : 0;
    loadPresetFile (files[index]);
}

void KelvoEditor::initPreset()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    k->applyState (juce::ValueTree (k->parameters.state.getType()));
    k->setStateProperty (kEditorWidthKey, getWidth()); // the window keeps its size
    onSelectionChanged (0, -1);

    actionBar.fillLit = false;
    if (actionBar.panLaneShown || actionBar.panDragged)
    {
        actionBar.panLaneShown = actionBar.panDragged = actionBar.panPressed = false;
        if (actionBar.onPanLaneShown)
            actionBar.onPanLaneShown (false);
    }
    actionBar.repaint();

    setInstrument (selectedTrack());
    updateSampleDisplay();
    actionBar.repaint();
    presetName = {};
    showPresetName (true);
}
