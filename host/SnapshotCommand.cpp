/*
 * Brings a processor and its editor into the requested view and writes the window as a PNG. The
 * steps work on one editor and depend on their order: state and parameters, the width, the editor
 * itself, its page and mode, the synthesis page, a dropped file, then settling and the picture.
 * Waits for background work have a time limit but report no error when it passes, so a slow sound
 * gives a picture of the unfinished view.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/EditorSnapshot.h"
#include "host/HeadlessHost.h"
#include "host/SessionOptions.h"

namespace
{
const char* const kSnapshotHelp =
    "usage: kelvo-host snapshot -o OUT.png [--state FILE] [--width W] [--mode 0-3] [--fx-page 0-3] [--set "
    "ID=VALUE]...\n"
    "       [--synth open|make] [--drop FILE]\n"
    "Builds the processor and its editor as a host would, lets the editor's timer and frame animation settle,\n"
    "and writes the window at its pixel size as a PNG. --width opens the window at W pixels (400 to 1000; the\n"
    "height follows the design's aspect), --mode switches to SAMPLE 0, EFFECTS 1, RESYNTHESIS 2 or MASTER 3,\n"
    "--fx-page shows the effects drawer's DELAY 0, REVERB 1, DRIVE 2 or EQ 3 page in EFFECTS, --set takes a\n"
    "parameter's own units, --state loads a host state block first. --synth open shows the synthesis page of\n"
    "the selected track, --synth make also makes one sound on it. --drop drops FILE on the window as a drag from\n"
    "outside would (a long file opens the crop overlay).\n";

// Each wait starts a fresh 60 seconds, so a run with --synth make and --drop can take several
// times that.
constexpr int kSampleWaitMs = 60000;

// -1 marks a number that was not given, since 0 is a real mode and a real page.
struct SnapshotOptions
{
    juce::File output;
    int width = -1;
    int mode = -1;
    int fxPage = -1;
    juce::String synth; // "open" or "make": the synthesis page in the picture
    juce::File drop;    // a file dropped on the window before the picture
    SessionOptions session;
};

bool parseSnapshotOptions (const juce::StringArray& raw, SnapshotOptions& o, juce::String& error)
{
    cli::Args args (raw);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    while (! args.done())
    {
        const auto flag = args.next();
        if (flag != "--set" && ! args.once (flag, error))
            return false;
        bool ok = true;
        // take() would accept --sample, but this command does not offer it: the flag passes on to
        // the chain below and ends there as an unknown option.
        if (flag != "--sample" && o.session.take (flag, args, ok, error))
        {
            if (! ok)
                return false;
            continue;
        }
        juce::String v;
        // The options handled from here on all have a value, so it is read once; an option without
        // one would have to be dealt with above.
        if (! args.value (flag, v, error))
            return false;
        if (flag == "-o")
            o.output = cwd.getChildFile (v);
        else if (flag == "--width")
        {
            if (! cli::parseInt (v, o.width) || o.width < KelvoEditor::kMinWidth || o.width > KelvoEditor::kMaxWidth)
            {
                error = "--width needs a whole number from 400 to 1000, not \"" + v + "\"";
                return false;
            }
        }
        else if (flag == "--mode")
        {
            if (! cli::parseInt (v, o.mode) || o.mode < 0 || o.mode >= KelvoEditor::kNumModes)
            {
                error = "--mode needs 0, 1, 2 or 3, not \"" + v + "\"";
                return false;
            }
        }
        else if (flag == "--fx-page")
        {
            if (! cli::parseInt (v, o.fxPage) || o.fxPage < 0 || o.fxPage > 3)
            {
                error = "--fx-page needs 0, 1, 2 or 3, not \"" + v + "\"";
                return false;
            }
        }
        else if (flag == "--synth")
        {
            if (v != "open" && v != "make")
            {
                error = "--synth needs open or make, not \"" + v + "\"";
                return false;
            }
            o.synth = v;
        }
        else if (flag == "--drop")
            o.drop = cwd.getChildFile (v);
        else
        {
            error = "unknown option \"" + flag + "\" (try snapshot --help)";
            return false;
        }
    }
    if (o.output == juce::File())
    {
        error = "snapshot needs -o OUT.png";
        return false;
    }
    return true;
}
} // namespace

int runSnapshotCommand (const juce::StringArray& raw)
{
    if (cli::wantsHelp (raw))
    {
        std::cout << kSnapshotHelp;
        return cli::kExitOk;
    }

    SnapshotOptions o;
    juce::String error;
    if (! parseSnapshotOptions (raw, o, error))
        return cli::fail (error);

    HeadlessHost host;
    // The parser lets no samples into the session, so this loads the state and sets the parameters
    // without waiting for the loader; the wait further down does that.
    if (! o.session.apply (host, false, error))
        return cli::fail (error);
    // Handed over through the processor's state, so it has to be there before EditorSnapshot is
    // built on that processor.
    if (o.width > 0)
        host.processor().setStateProperty ("editorWidth", o.width);
    host.waitForSamples (kSampleWaitMs);

    EditorSnapshot snapshot (host.processor());
    // Chosen before setMode(), so the page is already in place when the mode switches.
    if (o.fxPage >= 0)
        snapshot.editor().fxPage = o.fxPage;
    if (o.mode >= 0)
        snapshot.editor().setMode (o.mode);
    if (o.synth.isNotEmpty())
    {
        // The synthesis page over the selected track; "make" also waits for one MAKE NEW.
        auto& editor = snapshot.editor();
        editor.toggleSynthPage();
        if (o.synth == "make")
        {
            editor.synthMake (false);
            const auto until = juce::Time::getMillisecondCounter() + kSampleWaitMs;
            // Ends when busy clears or the time runs out. Running the dispatch loop in turns of 10
            // ms lets callbacks meant for this thread arrive; a plain sleep would hold them up.
            while (editor.synthPage.busy && juce::Time::getMillisecondCounter() < until)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            host.waitForSamples (kSampleWaitMs);
        }
    }
    if (o.drop != juce::File())
    {
        // Dropped as from outside; the files decode off the message thread, a long one's overview too.
        auto& editor = snapshot.editor();
        editor.filesDropped (juce::StringArray (o.drop.getFullPathName()), 0, 0);
        const auto until = juce::Time::getMillisecondCounter() + kSampleWaitMs;
        // Two things keep this waiting: files still decoding, or a crop file whose overlay has no
        // overview yet (lows is empty). Without a crop file only the first applies.
        while ((editor.filesDecoding > 0 || (editor.cropFile != juce::File() && editor.cropOverlay.lows.empty())) &&
               juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        host.waitForSamples (kSampleWaitMs);
    }
    snapshot.settle();
    if (! snapshot.writePng (o.output, error))
        return cli::fail (error);
    return cli::kExitOk;
}
