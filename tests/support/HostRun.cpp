/*
 * Runs the host program as a child process and reports its output and exit code, or its peak
 * memory. Ordinary runs go through the timeout tool and collect the chosen streams, while the
 * memory measurement spawns the program directly and discards what it prints.
 */
#include "support/BuildPaths.h"
#include "support/HostRun.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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
        case HostOutput::standardOut:
            return juce::ChildProcess::wantStdOut;
        case HostOutput::standardError:
            return juce::ChildProcess::wantStdErr;
        case HostOutput::both:
            break;
    }
    return juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;
}
} // namespace

HostRun runHost (const juce::StringArray& words, HostOutput collect)
{
    juce::StringArray command { "timeout", "--kill-after=5", kLongestRunSeconds, kelvotest::hostBinary() };
    command.addArray (words);
    juce::ChildProcess child;
    HostRun run;
    // When the child cannot be started, the caller gets a HostRun with its initial values.
    if (! child.start (command, streamsFor (collect)))
        return run;
    // Reading comes before waiting, because a child blocked on a full pipe would never exit. The
    // wait has no limit of its own; the timeout tool ends the run.
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    run.exitCode = (int) child.getExitCode();
    return run;
}

juce::int64 peakKilobytes (const juce::StringArray& words)
{
    std::vector<std::string> args { kelvotest::hostBinary() };
    for (const auto& w : words)
        args.push_back (w.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once args is complete, since a later push_back could move the
    // strings.
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptors 1 and 2 go to /dev/null, so there is no pipe to drain while waiting.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    if (! started)
        return -1;

    // The child's own usage, not the running maximum over every child this process has waited for.
    int status = 0;
    struct rusage usage
    {
    };
    // A run killed by a signal or ending with a nonzero status yields -1 rather than a misleading
    // figure.
    if (::wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1;
    return (juce::int64) usage.ru_maxrss;
}

::testing::AssertionResult failedInOneLine (const HostRun& run, const juce::String& start)
{
    if (run.exitCode != 2)
        return ::testing::AssertionFailure() << "exit status " << run.exitCode << " instead of 2: " << run.output;
    if (! run.output.startsWith (start))
        return ::testing::AssertionFailure() << "the output does not start with \"" << start << "\": " << run.output;
    // Trailing whitespace is trimmed first, so one line with its newline passes but "a\nb\n" does
    // not.
    if (run.output.trimEnd().indexOfChar ('\n') != -1)
        return ::testing::AssertionFailure() << "more than one line: " << run.output;
    return ::testing::AssertionSuccess();
}

HostRun HostCommand::operator() (const juce::StringArray& words, HostOutput collect) const
{
    // The command's name goes first, ahead of the caller's words.
    juce::StringArray command { name };
    command.addArray (words);
    return runHost (command, collect);
}
} // namespace kelvotest
