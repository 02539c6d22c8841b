/*
 * Lists, saves, loads or resets presets from the command line through the same PresetBrowser calls
 * for each run. The arguments are parsed and the output target checked before a processor exists;
 * then the incoming state is applied, the browser is built on that processor, and one action runs.
 * Apart from list, which returns directly, the actions end at the shared step that writes the
 * resulting state block. Since the processor starts fresh on each run, --state and --save-state
 * are what carry a session from one command to the next.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"
#include "platform/ReplacingFile.h"
#include "state/PresetBrowser.h"
#include "state/PresetFiles.h"

namespace
{
const char* const kPresetHelp =
    "usage: kelvo-host preset list [--state FILE]\n"
    "       kelvo-host preset save NAME [--state FILE] [--save-state FILE]\n"
    "       kelvo-host preset load NAME [--state FILE] [--save-state FILE]\n"
    "       kelvo-host preset init [--state FILE] [--save-state FILE]\n"
    "Works on the presets folder, Documents/\"Kelvo Presets\", as the editor's preset menu does.\n"
    "list prints the preset names in the menu's order; the current preset (named by the --state\n"
    "block) is followed by a tab and \"(current)\".\n"
    "save writes the state to NAME.kelvo, replacing a preset of that name, and prints its path.\n"
    "load applies NAME.kelvo; init resets everything to its defaults; both print the preset\n"
    "button's text.\n"
    "--state applies a host state block first (as written by render --save-state); --save-state\n"
    "writes the resulting host state block, for render --state or state FILE.\n"
    "Bad names and missing or unreadable files give a one-line error and exit code 2.\n";

struct PresetOptions
{
    juce::String action, name;
    // A default File means the option was not given.
    juce::File stateIn, stateOut;
};

// Order matters: the action comes first, then NAME for save and load, then the options. An option
// placed before the action is refused as an unknown action.
bool parsePresetOptions (const juce::StringArray& args, PresetOptions& o, juce::String& error)
{
    cli::Args a (args);
    if (a.done())
    {
        error = "preset needs list, save NAME, load NAME or init (try preset --help)";
        return false;
    }
    o.action = a.next();
    const bool named = o.action == "save" || o.action == "load";
    if (! named && o.action != "list" && o.action != "init")
    {
        error = "unknown preset action \"" + o.action + "\" (try preset --help)";
        return false;
    }
    if (named)
    {
        if (a.done())
        {
            error = "preset " + o.action + " needs a NAME";
            return false;
        }
        o.name = a.next();
        // An empty answer means the name is good; otherwise the answer is already the message to
        // show. This comes before a path is built from the name.
        error = PresetFiles::nameProblem (o.name);
        if (error.isNotEmpty())
            return false;
    }

    while (! a.done())
    {
        const auto flag = a.next();
        juce::String value;
        if (flag != "--state" && flag != "--save-state")
        {
            error = "unknown option \"" + flag + "\" (try preset --help)";
            return false;
        }
        if (! a.once (flag, error) || ! a.value (flag, value, error))
            return false;
        (flag == "--state" ? o.stateIn : o.stateOut) = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }
    return true;
}

// The loop counts files, not rows, and uses one index for both, so it relies on the menu's items
// starting with the presets in the same order as getPresetFiles.
int listPresets (PresetBrowser& browser)
{
    const auto rows = browser.openMenu();
    const auto& files = browser.getPresetFiles();
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& row = rows.items[(size_t) i];
        std::cout << PresetFiles::nameOf (files[i]).toStdString() << (row.ticked ? "\t(current)" : "") << "\n";
    }
    return cli::kExitOk;
}
} // namespace

int runPresetCommand (const juce::StringArray& args)
{
    if (cli::wantsHelp (args))
    {
        std::cout << kPresetHelp;
        return cli::kExitOk;
    }

    PresetOptions o;
    juce::String error;
    if (! parsePresetOptions (args, o, error))
        return cli::fail (error);

    // Refused before anything is saved or applied.
    if (o.stateOut != juce::File() && ! platform::ReplacingFile::mayReplace (o.stateOut, error))
        return cli::fail (error);

    HeadlessHost host;
    auto& kelvo = host.processor();
    // Applied before the browser is made and the action runs, so save writes this state and list
    // can mark the preset it names.
    if (o.stateIn != juce::File() && ! host.loadState (o.stateIn, error))
        return cli::fail (error);

    PresetBrowser browser (kelvo);
    if (o.action == "list")
        return listPresets (browser);

    const auto folder = PresetFiles::folder();
    // Only save and load use this path; init has no name.
    const auto file = PresetFiles::fileFor (folder, o.name);
    if (o.action == "save")
    {
        const auto saved = browser.savePresetFile (file);
        if (saved.failed())
            return cli::fail (saved.getErrorMessage());
        std::cout << file.getFullPathName().toStdString() << "\n";
    }
    else if (o.action == "load")
    {
        // Tested here so that the message can give the preset's name and the folder searched.
        if (! file.existsAsFile())
            return cli::fail ("no preset \"" + o.name + "\" in " + folder.getFullPathName());
        const auto loaded = browser.loadPresetFile (file);
        if (loaded.failed())
            return cli::fail (loaded.getErrorMessage());
        std::cout << browser.getLabel().toStdString() << "\n";
    }
    else
    {
        // Without a window, INIT keeps the width the state remembers.
        const auto width = kelvo.getStateProperty ("editorWidth");
        // A void property means the state remembers no width, and the browser's own editorWidth is
        // then left alone. The lambda holds a copy taken before init, so resetting the state
        // cannot change the answer.
        if (! width.isVoid())
            browser.editorWidth = [width] { return (int) width; };
        browser.init();
        std::cout << browser.getLabel().toStdString() << "\n";
    }

    // Done last, so the block holds what the action left in the processor. A failure here does not
    // undo the action: a preset just saved stays in its folder, and its path has already been
    // printed.
    if (o.stateOut != juce::File() && ! host.saveState (o.stateOut, error))
        return cli::fail (error);
    return cli::kExitOk;
}
