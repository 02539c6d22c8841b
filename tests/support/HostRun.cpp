#include "support/HostRun.h"

namespace kelvotest
{
namespace
{
constexpr int kLongestRunMs = 60000;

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
    juce::StringArray command;
    command.add (KELVO_HOST_BINARY);
    command.addArray (words);
    juce::ChildProcess child;
    HostRun run;
    if (! child.start (command, streamsFor (collect)))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (kLongestRunMs);
    run.exitCode = (int) child.getExitCode();
    return run;
}

HostRun HostCommand::operator() (const juce::StringArray& words, HostOutput collect) const
{
    juce::StringArray command { name };
    command.addArray (words);
    return runHost (command, collect);
}
} // namespace kelvotest
