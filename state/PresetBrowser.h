#pragma once
#include <functional>
#include <memory>
#include <vector>
#include <juce_data_structures/juce_data_structures.h>

class KelvoProcessor;

// The editor's presets: the current preset's name and the preset button's text, the rows of the
// preset menu and what picking one does, saving, saving as a new file, loading, stepping through the
// folder with the arrows, and INIT. Message thread only.
//
// The editor owns one and fills the seams: the save dialog, the system's file browser, the undo
// clock, its width and the refresh of its views. kelvo-host drives the same code without them.
class PresetBrowser
{
public:
    // One row of the preset menu: its text, the id a pick reports (0 marks a separator among the
    // action rows), whether it is the current preset, and whether it can be picked.
    struct Row
    {
        juce::String text;
        int id = 0;
        bool ticked = false;
        bool enabled = true;
    };

    struct Rows
    {
        std::vector<Row> items;   // the presets, or one disabled placeholder
        std::vector<Row> actions; // overwrite, save as new, a separator, INIT, open folder
    };

    static constexpr int kPlaceholderId = -1;
    static constexpr int kOverwriteId = 1000;
    static constexpr int kSaveAsNewId = 1001;
    static constexpr int kInitId = 1002;
    static constexpr int kOpenFolderId = 1003;

    explicit PresetBrowser (KelvoProcessor& processor);
    ~PresetBrowser();

    //==============================================================================
    // Seams the editor fills. Without them: no dialog (save as does nothing), no folder window,
    // no undo clock, and INIT leaves the width the state holds.

    // Shows a save dialog starting at start (asking before overwriting an existing file) and calls
    // done with the chosen file, or an empty one when cancelled.
    std::function<void (const juce::File& start, std::function<void (const juce::File& chosen)> done)> chooseSaveFile;
    std::function<void (const juce::File& folder)> showFolder;
    // A preset load counts as user input, so the undo watch records it as one step.
    std::function<void()> noteUserInput;
    std::function<int()> editorWidth;
    // Called after a preset was applied and after INIT, for the views that do not follow the timer.
    std::function<void()> onPresetLoaded;
    std::function<void()> onInit;

    //==============================================================================
    // The name the state holds (editor construction, after an undo); the label falls back to
    // "DEFAULT".
    void readNameFromState();
    const juce::String& getCurrentPresetName() const { return currentPresetName; }
    // The preset button's text.
    const juce::String& getLabel() const { return label; }
    // The files the open menu lists; its ids 1 to N index them.
    const juce::Array<juce::File>& getPresetFiles() const { return presetFiles; }

    // Lists the folder again and builds the menu's rows.
    Rows openMenu();
    // What picking a row of the menu built last does.
    juce::Result pick (int id);

    juce::Result savePresetFile (const juce::File& file);
    juce::Result loadPresetFile (const juce::File& file);
    // -1 the previous preset, +1 the next, wrapping around; the first or last when the current one is
    // not in the folder.
    juce::Result cyclePreset (int direction);
    void promptSaveAs();
    void init();

private:
    // The current name when it can name a file in the presets folder; a name read from a state may
    // not.
    bool currentNameIsPlain() const;
    juce::String stateType() const;
    void setLabel (bool defaultWhenEmpty);

    KelvoProcessor& kelvo;
    juce::String currentPresetName;
    juce::String label;
    juce::Array<juce::File> presetFiles;
    // Lets a dialog that completes after this browser is gone do nothing.
    std::shared_ptr<PresetBrowser*> self;
};
