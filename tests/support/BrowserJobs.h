#pragma once
#include <functional>
#include <thread>
#include <vector>
#include <juce_events/juce_events.h>

#include "ui/sample/BrowserListing.h"

namespace kelvotest
{
// Runs the message loop until the condition holds; false when it did not within the time.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Lets the message loop deliver whatever was posted so far.
inline void pumpFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Background jobs held back until the test lets them run, each on a thread of its own (never the message thread).
struct HeldJobs
{
    std::vector<std::function<void()>> jobs;

    JobLauncher launcher()
    {
        return [this] (std::function<void()> job) { jobs.push_back (std::move (job)); };
    }
    // Runs job i on a worker thread and waits for it; its result is then posted to the message loop.
    void run (size_t i)
    {
        std::thread worker (jobs.at (i));
        worker.join();
    }
    void runAll()
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            run (i);
        jobs.clear();
    }
};

// Files with a little content each, in a folder made when missing.
inline void makeFiles (const juce::File& folder, const juce::StringArray& names)
{
    folder.createDirectory();
    for (const auto& name : names)
        folder.getChildFile (name).replaceWithText ("x");
}
} // namespace kelvotest
