/*
 * Exports a session's loops to WAV files without a window. Parsing fills one options struct, the
 * session options are applied to a fresh headless host, and one stopped block is rendered so that
 * the processor takes on the tempo and rate; only then is the job taken from the processor and
 * run. Titles and details come from the job's rows, paths from the lists the run fills, and the
 * same row number picks from both when printing. An error on the way leaves through cli::fail
 * before a row is printed.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"
#include "host/SessionOptions.h"
#include "processor/LoopExport.h"
#include "samples/SampleBank.h"

namespace
{
const char* const kExportHelp =
    "usage: kelvo-host export -o DIR [--state FILE] [--sample SLOT=FILE]... [--bpm 120] [--rate 48000]\n"
    "                         [--set ID=VALUE]... [--only track|master|all]\n"
    "Runs the export card's job: the selected track (instrumentType), every playing track and the master\n"
    "mix as seamless loops, written as stereo 32-bit float WAV files into a new folder \"Kelvo Export\n"
    "<date> <time>\" inside DIR. Prints each row of the card as [TITLE] DETAIL followed by its files;\n"
    "--only prints one row. --bpm is the host tempo the loops are rendered at, --rate the sample rate.\n"
    "Each option but --set and --sample is given once.\n";


struct ExportOptions
{
    // Stays a default File until -o is read, which is how a missing -o is noticed after the loop.
    juce::File folder;
    double bpm = 120.0, rate = 48000.0;
    int only = -1; // a row, or -1 for all three
    SessionOptions session;
};

bool parseExportOptions (const juce::StringArray& raw, ExportOptions& o, juce::String& error)
{
    cli::Args args (raw);
    while (! args.done())
    {
        const auto flag = args.next();
        juce::String v;
        // Reads the flag's value and checks it with both ends allowed: --bpm 5000 passes, 5001
        // fails with the range in the message. out may already hold the bad number then, so a
        // false result has to end the parse.
        const auto number = [&] (double& out, double low, double high)
        {
            if (! args.value (flag, v, error))
                return false;
            if (! cli::parseNumber (v, out) || out < low || out > high)
            {
                error = flag + " needs a number from " + juce::String (low) + " to " + juce::String (high) +
                        ", not \"" + v + "\"";
                return false;
            }
            return true;
        };

        if (! SessionOptions::isRepeatable (flag) && ! args.once (flag, error))
            return false;
        bool ok = true;
        // take says whether the flag was a session option at all; ok says whether its value was
        // good. The branch is empty because the test at the end of the loop handles a bad value.
        if (o.session.take (flag, args, ok, error))
        {
            // --state, --set or --sample
        }
        else if (flag == "-o")
        {
            ok = args.value (flag, v, error);
            o.folder = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        }
        else if (flag == "--bpm")
            ok = number (o.bpm, 1.0, 5000.0);
        else if (flag == "--rate")
            ok = number (o.rate, cli::kLowestRate, SampleBank::kHighestRate);
        else if (flag == "--only")
        {
            ok = args.value (flag, v, error);
            // The word all picks the single row of every playing track, not all three rows; those
            // are printed when --only is absent and only stays -1. That is why an unknown word
            // needs its own mark, -2.
            o.only = v == "track"    ? ExportRow::currentTrack
                     : v == "master" ? ExportRow::masterMix
                     : v == "all"    ? ExportRow::allTracks
                                     : -2;
            // ok is tested first so that a missing value keeps the message args.value gave.
            if (ok && o.only == -2)
            {
                error = "--only needs track, master or all, not \"" + v + "\"";
                ok = false;
            }
        }
        else
        {
            error = "unknown option \"" + flag + "\" (try export --help)";
            ok = false;
        }
        if (! ok)
            return false;
    }
    if (o.folder == juce::File())
    {
        error = "export needs -o DIR";
        return false;
    }
    return true;
}
} // namespace

int runExportCommand (const juce::StringArray& raw)
{
    if (cli::wantsHelp (raw))
    {
        std::cout << kExportHelp;
        return cli::kExitOk;
    }

    ExportOptions o;
    juce::String error;
    if (! parseExportOptions (raw, o, error))
        return cli::fail (error);

    HeadlessHost host;
    if (! o.session.apply (host, false, error))
        return cli::fail (error);

    // One stopped block at the host's tempo, as a host sends before it plays: the processor learns the
    // tempo, and an offline first block waits for samples and their renders to settle.
    HeadlessHost::Transport transport;
    transport.bpm = o.bpm;
    transport.sampleRate = o.rate;
    transport.offline = true;
    transport.playing = false;
    host.prepare (transport);
    juce::AudioBuffer<float> settle;
    host.render (settle, transport.blockSize);

    auto& kelvo = host.processor();
    const auto job = ExportJob::take (kelvo);
    auto rows = job.rows (kelvo);
    ExportFiles files;
    loopexport::run (kelvo, job, o.folder, juce::Time::getCurrentTime(), {}, files);
    if (files.folder == juce::File())
        return cli::fail ("cannot make an export folder in " + o.folder.getFullPathName());

    // The order has to follow ExportRow's numbering, since r picks from this table and from rows
    // alike.
    const juce::StringArray* lists[ExportRow::kNumRows] = { &files.current, &files.mix, &files.all };
    for (int r = 0; r < ExportRow::kNumRows; ++r)
    {
        // --only narrows just the printing; the run above was given the whole job.
        if (o.only >= 0 && o.only != r)
            continue;
        std::cout << "[" << rows[(size_t) r].title << "] " << rows[(size_t) r].detail << "\n";
        for (const auto& path : *lists[r])
            std::cout << path << "\n";
    }
    std::cout << std::flush;
    return cli::kExitOk;
}
