/*
 * Plays a session through a HeadlessHost and streams the sound to a WAV file block by block. The
 * words become a RenderOptions and its length a frame count; the session, the MIDI file and both
 * output targets are then dealt with before host.prepare(), so a wrong argument stops the run
 * before audio is computed. The WAV is finished before the state is saved, which makes the saved
 * block describe the processor after playing.
 */
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"
#include "host/SessionOptions.h"
#include "host/WavFile.h"
#include "platform/SafeFiles.h"
#include "samples/SampleBank.h"

namespace
{
const char* const kRenderHelp =
    "usage: kelvo-host render -o out.wav [--bpm 120] [--bars 4 | --seconds S] [--rate 48000] [--block 512]\n"
    "                         [--offline] [--set ID=VALUE]... [--state FILE] [--save-state FILE] [--midi FILE.mid]\n"
    "                         [--sample SLOT=FILE]...\n"
    "Plays from quarter note 0 and writes a stereo 32-bit float WAV as it plays. --set takes the parameter's\n"
    "own units; --state loads a host state block before playing, --save-state writes the block afterwards.\n"
    "--sample loads an audio file or a .kvdrum recipe into slot 0 to 7 (track 1 to 8) and waits for it;\n"
    "a slot that does not end ready stops the run with exit code 2. Rates run from 8000 to 768000 Hz and a\n"
    "render holds at most 2147483647 frames. Each option but --set and --sample is given once.\n";

// The rates a render runs at: the lowest the engine is made for up to the fastest audio interfaces.
constexpr double kHighestRate = SampleBank::kHighestRate;
// A render's frames are counted as the framework counts a buffer's samples.
constexpr juce::int64 kMostFrames = std::numeric_limits<int>::max();

// Holds the defaults until an option replaces them. A negative seconds means --seconds was absent
// and the length comes from bars; the parser takes nothing below 0, so the marker cannot be typed
// in. An empty File likewise means its option was not given.
struct RenderOptions
{
    juce::File output, stateOut, midi;
    double bpm = 120.0, bars = 4.0, seconds = -1.0, rate = 48000.0;
    int block = 512;
    bool offline = false;
    SessionOptions session;
};

bool parseRenderOptions (const juce::StringArray& raw, RenderOptions& o, juce::String& error)
{
    cli::Args args (raw);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    while (! args.done())
    {
        const auto flag = args.next();
        juce::String v;
        // Reads the flag's value and checks it against an inclusive range. DBL_MAX as the upper
        // bound stands for no limit and changes the wording: --bpm 0.5 is told the lowest value,
        // while --rate 1 is told both ends.
        const auto number = [&] (double& out, double low, double high)
        {
            if (! args.value (flag, v, error))
                return false;
            if (! cli::parseNumber (v, out) || out < low || out > high)
            {
                error = flag + " needs a number " +
                        (high < DBL_MAX ? "from " + juce::String (low) + " to " + juce::String (high)
                                        : "of at least " + juce::String (low)) +
                        ", not \"" + v + "\"";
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

        // Runs before the session options are tried, so --state is held to one use as well; take()
        // leaves that check to its caller.
        if (! SessionOptions::isRepeatable (flag) && ! args.once (flag, error))
            return false;
        bool ok = true;
        // A true result means the flag was consumed, not that its value was good: a bad value
        // arrives through ok and is caught after the chain.
        if (o.session.take (flag, args, ok, error))
        {
            // --state, --set or --sample
        }
        else if (flag == "-o")
            ok = file (o.output);
        else if (flag == "--bpm")
            ok = number (o.bpm, 1.0, DBL_MAX);
        else if (flag == "--bars")
            ok = number (o.bars, 0.0, DBL_MAX);
        else if (flag == "--seconds")
            ok = number (o.seconds, 0.0, DBL_MAX);
        else if (flag == "--rate")
            ok = number (o.rate, cli::kLowestRate, kHighestRate);
        else if (flag == "--block")
        {
            ok = args.value (flag, v, error);
            if (ok && (! cli::parseInt (v, o.block) || o.block < 1 || o.block > 65536))
            {
                error = "--block needs a whole number from 1 to 65536, not \"" + v + "\"";
                ok = false;
            }
        }
        else if (flag == "--offline")
            o.offline = true;
        else if (flag == "--save-state")
            ok = file (o.stateOut);
        else if (flag == "--midi")
            ok = file (o.midi);
        else
        {
            error = "unknown option \"" + flag + "\" (try render --help)";
            ok = false;
        }
        if (! ok)
            return false;
    }
    // Looks at the raw words because the parsed bars is 4 by default, whether or not it was typed.
    if (raw.contains ("--bars") && raw.contains ("--seconds"))
    {
        error = "--bars and --seconds both give the length: give one";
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

    // A bar is four quarter notes: 4 bars at 120 BPM are 4 * 4 * 60 / 120 = 8 s, or 384000 frames
    // at 48000 Hz.
    const double seconds = o.seconds >= 0.0 ? o.seconds : o.bars * 4.0 * 60.0 / o.bpm;
    const double frames = std::round (seconds * o.rate);
    // Compared as a double before the cast, since converting NaN or infinity to an integer is
    // undefined; the negated <= turns NaN away too. At 48000 Hz the limit is about 44739.24 s.
    if (! (frames <= (double) kMostFrames))
        return cli::fail ("a render holds at most " + juce::String (kMostFrames) + " frames (" +
                          juce::String ((double) kMostFrames / o.rate, 2) + " s at " + juce::String (o.rate) +
                          " Hz): this one would be longer");
    const auto numSamples = (juce::int64) frames;

    HeadlessHost host;
    if (! o.session.apply (host, true, error))
        return cli::fail (error);

    MidiSchedule midi;
    if (o.midi != juce::File() && ! readMidiFile (o.midi, o.bpm, o.rate, midi, error))
        return cli::fail (error);

    // Checked before playing: a target that cannot be written stops the run before its work.
    WavFileWriter wav (o.output, o.rate, 2);
    if (! wav.isReady())
        return cli::fail (wav.getError());
    if (o.stateOut != juce::File() && ! platform::ReplacingFile::mayReplace (o.stateOut, error))
        return cli::fail (error);

    HeadlessHost::Transport transport;
    transport.bpm = o.bpm;
    transport.sampleRate = o.rate;
    transport.blockSize = o.block;
    transport.offline = o.offline;
    host.prepare (transport);

    // finish() runs only when render() has succeeded, so a failed write does not replace the
    // target. The callback hands the result of each write back to render().
    if (! host.render (numSamples, midi,
                       [&wav] (const juce::AudioBuffer<float>& block)
                       { return wav.write (block, block.getNumSamples()); }) ||
        ! wav.finish())
        return cli::fail (wav.getError());
    // Comes after the WAV is committed, so a failed save still leaves the finished sound on the
    // disk.
    if (o.stateOut != juce::File() && ! host.saveState (o.stateOut, error))
        return cli::fail (error);
    return cli::kExitOk;
}
