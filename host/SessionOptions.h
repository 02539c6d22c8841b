#pragma once
#include <vector>
#include "host/CommandLine.h"
#include "host/HeadlessHost.h"

// What the commands that play a processor set up before they run it: a host state block (--state),
// parameter values (--set ID=VALUE) and samples in slots (--sample SLOT=FILE).
struct SessionOptions
{
    struct Sample
    {
        int slot = -1;
        juce::File file;
    };

    juce::File state;
    juce::StringArray sets;
    std::vector<Sample> samples;

    // Takes flag (and its value from args) when it is one of these options: true when it was, with
    // ok false and error set when its value is wrong. --state is given once (the caller checks).
    bool take (const juce::String& flag, cli::Args& args, bool& ok, juce::String& error);
    static bool isRepeatable (const juce::String& flag) { return flag == "--set" || flag == "--sample"; }

    // Loads the state, sets the parameters and loads the samples, waiting for the loader. With
    // requireReady, a slot that does not end ready is an error (the file, its status and message).
    bool apply (HeadlessHost& host, bool requireReady, juce::String& error) const;

private:
    bool parseSample (const juce::String& v, juce::String& error);
    bool applySets (HeadlessHost& host, juce::String& error) const;
    bool loadSamples (HeadlessHost& host, bool requireReady, juce::String& error) const;
};
