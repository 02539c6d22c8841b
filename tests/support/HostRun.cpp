#include "support/HostRun.h"

namespace kelvotest
{
namespace
{
// A run that reads without end (a pipe, a device) is stopped instead of stalling the suite; the
// timeout tool then exits with 124, or 137 when it had to kill.
const char* const kLongestRunSeconds = "60";

int streamsFor (HostOutput collect)
{
    switch (collect)
    {
        case HostOutput::standardOut: return juce::ChildProcess::wantStdOut;
        case HostOutput::standardError: return juce::ChildProcess::wantStdErr;
        case HostOutput::both: break;
    }
    return juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;
}
} // namespace

HostRun runHost (const juce::StringArray& words, HostOutput collect)
{
    juce::StringArray command { "timeout", "--kill-after=5", kLongestRunSeconds, KELVO_HOST_BINARY };
    command.addArray (words);
    juce::ChildProcess child;
    HostRun run;
    if (! child.start (command, streamsFor (collect)))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    run.exitCode = (int) child.getExitCode();
    return run;
}

::testing::AssertionResult failedInOneLine (const HostRun& run, const juce::String& start)
{
    if (run.exitCode != 2)
        return ::testing::AssertionFailure() << "exit status " << run.exitCode << " instead of 2: " << run.output;
    if (! run.output.startsWith (start))
        return ::testing::AssertionFailure() << "the output does not start with \"" << start << "\": " << run.output;
    if (run.output.trimEnd().indexOfChar ('\n') != -1)
        return ::testing::AssertionFailure() << "more than one line: " << run.output;
    return ::testing::AssertionSuccess();
}

HostRun HostCommand::operator() (const juce::StringArray& words, HostOutput collect) const
{
    juce::StringArray command { name };
    command.addArray (words);
    return runHost (command, collect);
}
} // namespace kelvotest
