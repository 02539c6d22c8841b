#pragma once
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace kelvotest
{
// One run of the kelvo-host binary as a user would type it: its exit code and what it printed.
struct HostRun
{
    int exitCode = -1;
    juce::String output;
};

enum class HostOutput
{
    both, // standard output and standard error together
    standardOut,
    standardError
};

// Runs kelvo-host with the given words; a host that cannot start reports exit code -1.
HostRun runHost (const juce::StringArray& words, HostOutput collect = HostOutput::both);

// Runs kelvo-host with the given words, its output discarded, and returns the most memory it held at
// once (its peak resident set, in kilobytes); -1 when it did not start or did not exit with 0.
juce::int64 peakKilobytes (const juce::StringArray& words);

// Whether a run stopped as kelvo-host stops on bad input: exit status 2 and a single line of output
// that starts with `start`.
::testing::AssertionResult failedInOneLine (const HostRun& run, const juce::String& start = "kelvo-host: ");

// One kelvo-host command ("recipe", "generate", ...) run with the words that follow its name; unless told
// otherwise it collects what the command prints on standard output.
struct HostCommand
{
    const char* name;

    HostRun operator() (const juce::StringArray& words, HostOutput collect = HostOutput::standardOut) const;
};
} // namespace kelvotest
