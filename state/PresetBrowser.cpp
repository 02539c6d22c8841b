/*
 * Keeps the current preset name in step between the processor's state, the menu and the button
 * text while presets are saved, loaded, stepped through or reset. openMenu() stores the folder
 * listing that pick() later indexes, so a pick refers to the files as they were when the menu was
 * built. Saving and loading leave the name alone until the file work has succeeded, then write it
 * to the state as well.
 */
#include "state/PresetBrowser.h"
#include "processor/PluginProcessor.h"
#include "state/PresetFiles.h"

namespace
{
const juce::Identifier kPresetNameKey ("currentPresetName"), kEditorWidthKey ("editorWidth");
const char* const kDefaultSaveName = "My Preset";
} // namespace

PresetBrowser::PresetBrowser (KelvoProcessor& processor)
        : kelvo (processor), self (std::make_shared<PresetBrowser*> (this))
{
    readNameFromState();
}

// The shared slot outlives this object while a callback has it locked, so it is set to null rather
// than just released.
PresetBrowser::~PresetBrowser() { *self = nullptr; }

void PresetBrowser::readNameFromState()
{
    // A state without the key gives an empty name, because a void var converts to an empty string.
    currentPresetName = kelvo.getStateProperty (kPresetNameKey).toString();
    setLabel (true);
}

void PresetBrowser::setLabel (bool defaultWhenEmpty)
{
    label = PresetFiles::label (currentPresetName, defaultWhenEmpty);
}

bool PresetBrowser::currentNameIsPlain() const { return PresetFiles::isPlainName (currentPresetName); }

juce::String PresetBrowser::stateType() const
{
    // The type is copied out as a string, so nothing of the tree is used once the lock is
    // released.
    const juce::ScopedLock stateSection (kelvo.stateLock);
    return kelvo.parameters.state.getType().toString();
}

PresetBrowser::Rows PresetBrowser::openMenu()
{
    const auto folder = PresetFiles::folder();
    presetFiles = PresetFiles::list (folder);

    Rows rows;
    for (int i = 0; i < presetFiles.size(); ++i)
    {
        const auto name = PresetFiles::nameOf (presetFiles[i]);
        // The tick compares the names with their case, although the row shows them upper-cased.
        rows.items.push_back ({ name.toUpperCase(), i + 1, name == currentPresetName, true });
    }
    if (presetFiles.isEmpty())
        rows.items.push_back ({ "(no presets saved)", kPlaceholderId, false, false });

    // Overwriting is offered only while the file still exists; a name read from a state may have
    // no file here.
    if (currentNameIsPlain() && PresetFiles::fileFor (folder, currentPresetName).existsAsFile())
        rows.actions.push_back ({ "SAVE (OVERWRITE \"" + currentPresetName.toUpperCase() + "\")", kOverwriteId });
    rows.actions.push_back (
        { juce::String ("SAVE AS NEW") + juce::String::charToString ((juce::juce_wchar) 0x2026), kSaveAsNewId });
    rows.actions.push_back ({ {}, 0 });
    rows.actions.push_back ({ "INIT (RESET TO DEFAULT)", kInitId });
    rows.actions.push_back ({ "OPEN PRESETS FOLDER", kOpenFolderId });
    return rows;
}

// Failures come back from loading and overwriting. For the other rows ok says only that the action
// was started: after "save as new" it does not mean that a file was written. The placeholder's id
// matches no case and does nothing.
juce::Result PresetBrowser::pick (int id)
{
    // Ids start at 1, so id 3 loads presetFiles[2].
    if (id >= 1 && id <= presetFiles.size())
        return loadPresetFile (presetFiles[id - 1]);

    switch (id)
    {
        case kOverwriteId:
            // A name that came with a state could point outside the presets folder.
            if (! currentNameIsPlain())
                return juce::Result::fail ("\"" + currentPresetName + "\" is not a preset name that can be saved");
            return savePresetFile (PresetFiles::fileFor (PresetFiles::folder(), currentPresetName));
        case kSaveAsNewId:
            promptSaveAs();
            break;
        case kInitId:
            init();
            break;
        case kOpenFolderId:
            if (showFolder)
                showFolder (PresetFiles::folder());
            break;
        default:
            break;
    }
    return juce::Result::ok();
}

void PresetBrowser::promptSaveAs()
{
    if (! chooseSaveFile)
        return;
    // A name that cannot be a file name is replaced by the default one, since fileFor() would give
    // the dialog an empty file to start from.
    const auto name = currentNameIsPlain() ? currentPresetName : juce::String (kDefaultSaveName);
    const auto start = PresetFiles::fileFor (PresetFiles::folder(), name);
    chooseSaveFile (start,
                    [weak = std::weak_ptr<PresetBrowser*> (self)] (const juce::File& chosen)
                    {
                        const auto alive = weak.lock();
                        // Locking keeps the slot alive, not the browser, so its content is tested
                        // too. A cancelled dialog brings an empty file.
                        if (alive == nullptr || *alive == nullptr || chosen == juce::File())
                            return;
                        (*alive)->savePresetFile (PresetFiles::withPresetExtension (chosen));
                    });
}

juce::Result PresetBrowser::savePresetFile (const juce::File& file)
{
    // The file carries the name the state had before this save.
    const auto written = PresetFiles::write (kelvo.getCompleteState(), file);
    if (written.failed())
        return written;

    currentPresetName = PresetFiles::nameOf (file);
    setLabel (false);
    kelvo.setStateProperty (kPresetNameKey, currentPresetName);
    return juce::Result::ok();
}

juce::Result PresetBrowser::loadPresetFile (const juce::File& file)
{
    juce::String error;
    // Nothing is changed until the file has been read and parsed, so a failed load leaves the
    // state and the name as they were.
    auto state = PresetFiles::read (file, stateType(), error);
    if (! state.isValid())
        return juce::Result::fail (error);

    if (noteUserInput)
        noteUserInput();
    kelvo.applyState (state);
    // Set after the state is applied, because the file can carry the name from before it was
    // saved; the file's own name has to win.
    currentPresetName = PresetFiles::nameOf (file);
    setLabel (false);
    kelvo.setStateProperty (kPresetNameKey, currentPresetName);
    if (onPresetLoaded)
        onPresetLoaded();
    return juce::Result::ok();
}

juce::Result PresetBrowser::cyclePreset (int direction)
{
    // A fresh listing in a local variable, so the ids of a menu built earlier keep pointing at the
    // same files.
    const auto files = PresetFiles::list (PresetFiles::folder());
    if (files.isEmpty())
        return juce::Result::ok();

    int current = -1;
    for (int i = 0; i < files.size() && current < 0; ++i)
        if (PresetFiles::nameOf (files[i]) == currentPresetName)
            current = i;

    const int count = files.size();
    int index;
    // Adding count before the second remainder keeps the index from going negative: with 5 files,
    // stepping -1 from 0 gives (-1 + 5) % 5 = 4, and +1 from 4 gives 0.
    if (current >= 0)
        index = ((current + direction) % count + count) % count;
    else
        index = direction < 1 ? count - 1 : 0;
    return loadPresetFile (files[index]);
}

void PresetBrowser::init()
{
    // The tree has the state's type but no properties or children, so the editor's width has to be
    // put back after it is applied.
    kelvo.applyState (juce::ValueTree (stateType()));
    if (editorWidth)
        kelvo.setStateProperty (kEditorWidthKey, editorWidth());
    if (onInit)
        onInit();
    currentPresetName.clear();
    setLabel (true);
}
