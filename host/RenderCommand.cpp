#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"
#include "host/WavFile.h"

namespace
{
const char* const kRenderHelp =
    "usage: kelvo-host render -o out.wav [--bpm 120] [--bars 4 | --seconds S] [--rate 48000] [--block 512]\n"
    "                         [--offline] [--set ID=VALUE]... [--state FILE] [--save-state FILE] [--midi FILE.mid]\n"
    "                         [--sample SLOT=FILE]...\n"
    "Plays from quarter note 0 and writes a stereo 32-bit float WAV. --set takes the parameter's own units;\n"
    "--state loads a host state block before playing, --save-state writes the block afterwards.\n"
    "--sample loads an audio file or a .kvdrum recipe into slot 0 to 7 (track 1 to 8) and waits for it;\n"
    "a slot that does not end ready stops the run with exit code 2.\n";

// How long the loader may take over the requested samples before the run gives up.
constexpr int kSampleWaitMs = 120000;

const char* const kStatusNames[] = { "empty", "loading", "ready", "missing", "failed" };

struct SampleOption
{
    int slot = -1;
    juce::File file;
};

struct RenderOptions
{
    juce::File output, stateIn, stateOut, midi;
    double bpm = 120.0, bars = 4.0, seconds = -1.0, rate = 48000.0;
    int block = 512;
    bool offline = false;
    juce::StringArray sets;
    std::vector<SampleOption> samples;
};

bool parseRenderOptions (const juce::StringArray& raw, RenderOptions& o, juce::String& error)
{
    cli::Args args (raw);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    while (! args.done())
    {
        const auto flag = args.next();
        juce::String v;
        const auto number = [&] (double& out, double low)
        {
            if (! args.value (flag, v, error))
                return false;
            if (! cli::parseNumber (v, out) || out < low)
            {
                error = flag + " needs a number of at least " + juce::String (low) + ", not \"" + v + "\"";
                return false;
            }
            return true;
        };
        const auto file = [&] (juce::File& out)
        {
            if (! args.value (flag, v, error))
                return false;
            out = cwd.getChildFile (v);
            return true;
        };

        bool ok = true;
        if (flag == "-o") ok = file (o.output);
        else if (flag == "--bpm") ok = number (o.bpm, 1.0);
        else if (flag == "--bars") ok = number (o.bars, 0.0);
        else if (flag == "--seconds") ok = number (o.seconds, 0.0);
        else if (flag == "--rate") ok = number (o.rate, 8000.0);
        else if (flag == "--block")
        {
            ok = args.value (flag, v, error);
            if (ok && (! cli::parseInt (v, o.block) || o.block < 1 || o.block > 65536))
            {
                error = "--block needs a whole number from 1 to 65536, not \"" + v + "\"";
                ok = false;
            }
        }
        else if (flag == "--offline") o.offline = true;
        else if (flag == "--set") { ok = args.value (flag, v, error); o.sets.add (v); }
        else if (flag == "--state") ok = file (o.stateIn);
        else if (flag == "--save-state") ok = file (o.stateOut);
        else if (flag == "--midi") ok = file (o.midi);
        else if (flag == "--sample")
        {
            ok = args.value (flag, v, error);
            SampleOption sample;
            const auto slotText = v.upToFirstOccurrenceOf ("=", false, false);
            const auto path = v.fromFirstOccurrenceOf ("=", false, false);
            if (ok && (! v.contains ("=") || ! cli::parseInt (slotText, sample.slot) || sample.slot < 0
                       || sample.slot > 7 || path.isEmpty()))
            {
                error = "--sample needs SLOT=FILE with a slot from 0 to 7, not \"" + v + "\"";
                ok = false;
            }
            sample.file = cwd.getChildFile (path);
            o.samples.push_back (sample);
        }
        else
        {
            error = "unknown option \"" + flag + "\" (try render --help)";
            ok = false;
        }
        if (! ok)
            return false;
    }
    if (o.output == juce::File())
    {
        error = "render needs -o out.wav";
        return false;
    }
    return true;
}
} // namespace

int runRenderCommand (const juce::StringArray& raw)
{
    if (cli::wantsHelp (raw))
    {
        std::cout << kRenderHelp;
        return cli::kExitOk;
    }

    RenderOptions o;
    juce::String error;
    if (! parseRenderOptions (raw, o, error))
        return cli::fail (error);

    HeadlessHost host;
    if (o.stateIn != juce::File() && ! host.loadState (o.stateIn, error))
        return cli::fail (error);

    if (! host.setParameters (o.sets, error))
        return cli::fail (error);

    for (const auto& sample : o.samples)
        host.loadSample (sample.slot, sample.file);
    if (! o.samples.empty())
    {
        if (! host.waitForSamples (kSampleWaitMs))
            return cli::fail ("the samples did not finish loading");
        for (const auto& sample : o.samples)
        {
            const auto status = host.processor().getSlotStatus (sample.slot);
            if (status == KelvoProcessor::SampleStatus::ready)
                continue;
            const auto message = host.processor().getSlotMessage (sample.slot);
            return cli::fail ("slot " + juce::String (sample.slot) + " " + kStatusNames[(int) status]
                              + (message.isNotEmpty() ? ": " + message : juce::String()) + " ("
                              + sample.file.getFullPathName() + ")");
        }
    }

    const double seconds = o.seconds >= 0.0 ? o.seconds : o.bars * 4.0 * 60.0 / o.bpm;
    const int numSamples = (int) std::llround (seconds * o.rate);

    juce::MidiBuffer midi;
    if (o.midi != juce::File() && ! readMidiFile (o.midi, o.bpm, o.rate, midi, error))
        return cli::fail (error);

    HeadlessHost::Transport transport;
    transport.bpm = o.bpm;
    transport.sampleRate = o.rate;
    transport.blockSize = o.block;
    transport.offline = o.offline;
    host.prepare (transport);

    juce::AudioBuffer<float> audio;
    host.render (audio, numSamples, midi);

    if (! writeFloatWav (o.output, audio, o.rate, error))
        return cli::fail (error);
    if (o.stateOut != juce::File() && ! host.saveState (o.stateOut, error))
        return cli::fail (error);
    return cli::kExitOk;
}
