/*
 * Runs synthesis workers in the background and checks how their results get back.
 * launchSynthWorker starts a worker, whose result is installed in the receiver when the message
 * loop runs, so a test must pump the loop before it looks at the results. The tests cover normal
 * delivery, a receiver destroyed before delivery, and a processor that is destroyed while workers
 * run.
 */
#include "processor/PluginProcessor.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/SynthWorker.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int kWaitMs = 30000;

// Stands in for the editor: takes results on the message thread and remembers them.
class TestReceiver : public juce::Component,
                     public SynthReceiver
{
public:
    // Needs no lock around the results: they are installed while pumpUntil runs the message loop,
    // on the same thread that reads them.
    void installSynthResult (const SynthResult& result) override
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        results.push_back (result);
        ++installs;
    }

    std::vector<SynthResult> results;
    bool onMessageThread = false;
    // Static, so the count can still be read after a receiver has been destroyed.
    static inline std::atomic<int> installs { 0 };
};

// Runs the message loop until `done` holds or the limit passes.
template <typename Done>
bool pumpUntil (Done done, int limitMs = kWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Short slices of 10 ms let the condition and the time limit be checked again between
        // batches of messages.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// The editor may be null when the request goes straight to synthesize instead of to a worker.
SynthRequest request (juce::Component* editor, int track, int kind, juce::uint32 seed, bool vary = false,
                      drum::Sound current = {})
{
    SynthRequest r;
    r.editor = editor;
    r.track = track;
    r.kind = kind;
    r.seed = seed;
    r.vary = vary;
    r.current = std::move (current);
    return r;
}

TEST (SynthWorkerThreads, MakeNewAndTweakReachTheReceiverOnTheMessageThread)
{
    TestReceiver receiver;
    launchSynthWorker (request (&receiver, 2, drum::kClap, 31337u));
    ASSERT_TRUE (pumpUntil ([&] { return receiver.results.size() == 1; }));
    EXPECT_TRUE (receiver.onMessageThread);

    // Taken as a copy because the second result is appended to the same vector, which may move its
    // elements and leave a reference dangling.
    const auto made = receiver.results.front();
    EXPECT_EQ (made.track, 2);
    EXPECT_TRUE (made.valid);
    EXPECT_GT (made.seconds, 0.0f);
    // The background route must give the same recipe as a direct call with the same kind and seed.
    EXPECT_EQ (made.recipe, synthesize (request (nullptr, 2, drum::kClap, 31337u)).recipe);

    drum::Sound current;
    ASSERT_TRUE (drum::fromRecipe (made.recipe, current));
    launchSynthWorker (request (&receiver, 2, drum::kClap, 4u, true, current));
    ASSERT_TRUE (pumpUntil ([&] { return receiver.results.size() == 2; }));
    const auto tweaked = receiver.results.back();
    EXPECT_TRUE (tweaked.valid);
    EXPECT_NE (tweaked.recipe, made.recipe);
    EXPECT_TRUE (tweaked.name.startsWith ("Syn Clap "));

    EXPECT_TRUE (waitForSynthWorkers (kWaitMs));
}

TEST (SynthWorkerThreads, AResultForAGoneEditorIsDropped)
{
    // The counter is shared by all receivers in the process, so earlier tests may already have
    // raised it; only the change counts.
    const int before = TestReceiver::installs.load();
    {
        // The receiver dies at the end of this scope, right after the launches and without the
        // message loop having run in between, so no result can have been delivered to it.
        auto receiver = std::make_unique<TestReceiver>();
        for (juce::uint32 seed = 1; seed <= 3; ++seed)
            launchSynthWorker (request (receiver.get(), 0, drum::kSnare, seed));
    }
    // Waiting comes before the loop is run, so that whatever the workers post is already queued
    // when it is delivered.
    ASSERT_TRUE (waitForSynthWorkers (kWaitMs));
    EXPECT_EQ (runningSynthWorkers(), 0);
    // Deliver whatever was posted: nothing reaches a receiver.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (TestReceiver::installs.load(), before);
}

TEST (SynthWorkerThreads, DestroyingTheProcessorWaitsForRunningWorkers)
{
    kelvotest::Sandbox::clearHome();
    auto processor = std::make_unique<KelvoProcessor>();
    TestReceiver receiver;
    const int kinds[] = { drum::kFm, drum::kClap };
    // The kind doubles as the track number and shifts the seed, which makes the two requests
    // distinct.
    for (int kind : kinds)
        launchSynthWorker (request (&receiver, kind, kind, 77u + (juce::uint32) kind));
    EXPECT_GT (runningSynthWorkers(), 0);

    // The destructor has to block until the workers have finished; the count is read straight
    // afterwards with no other wait.
    processor.reset();
    EXPECT_EQ (runningSynthWorkers(), 0);

    // The loop has not run since the launches, so the finished results are still waiting and
    // arrive only now, after the processor has gone.
    ASSERT_TRUE (pumpUntil ([&] { return receiver.results.size() == std::size (kinds); }));
    for (const auto& result : receiver.results)
        EXPECT_TRUE (result.valid) << result.track;
    kelvotest::Sandbox::clearHome();
}
} // namespace
