// kelvo-host: a headless host for Kelvo — parameters, offline renders, state, recipes, presets and the editor window.
#include <juce_events/juce_events.h>
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/RecipeCommand.h"
#include "ui/EditorInstall.h"

namespace
{
// Pairs a command's name with its usage line and the function that runs it, whose result becomes
// the exit code.
struct Command
{
    const char* name;
    const char* summary;
    int (*run) (const juce::StringArray&);
};

// Both the usage text and the dispatch in main read this table, so a new entry is listed and
// callable at once. Usage prints it in this order.
const Command kCommands[] = {
    { "params", "list the parameters with their ranges, defaults and value texts", runParamsCommand },
    { "render", "play the sequencer and write a stereo 32-bit float WAV", runRenderCommand },
    { "state", "print the tree of a host state block as XML", runStateCommand },
    { "recipe", "check a drum recipe, print it in its normal form or render it to a WAV", runRecipeCommand },
    { "preset", "list, save, load or reset presets in the presets folder", runPresetCommand },
    { "generate", "make a new drum recipe as MAKE NEW does, or vary one as TWEAK does", runGenerateCommand },
    { "slices", "print where the transient slicer cuts an audio file", runSlicesCommand },
    { "export", "write the export card's loops (track, master mix, all tracks) as WAV files", runExportCommand },
    { "snapshot", "paint the editor window into a PNG, as a host would show it", runSnapshotCommand },
    { "window", "open the editor in a real window over a processor playing in real time", runWindowCommand },
};

void printUsage()
{
    std::cout << "usage: kelvo-host <command> [options]   (kelvo-host <command> --help for its options)\n\ncommands:\n";
    for (const auto& c : kCommands)
        std::cout << "  " << c.name << "  " << c.summary << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    installKelvoEditor(); // snapshot and window open the editor
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Answered before the framework starts, so asking for usage does not need it.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        printUsage();
        // Help that was asked for counts as success; a call with no arguments prints the same text
        // but returns the usage code.
        return args.isEmpty() ? cli::kExitUsage : cli::kExitOk;
    }

    // Lives until main returns, so the framework stays up for the whole of any command.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto name = args[0];
    // The command sees only its own options: "window --bpm 90" hands over "--bpm" and "90".
    args.remove (0);
    for (const auto& c : kCommands)
        if (name == c.name)
            return c.run (args);
    return cli::fail ("unknown command \"" + name + "\" (try --help)");
}
