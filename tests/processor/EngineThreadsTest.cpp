/*
 * Runs the engine's callback on a thread of its own while other threads change what it reads. The
 * first test lets a loader and an editor work against a running callback until 400 blocks are
 * done, and checks that the output stays finite. The other two cover the start of offline
 * rendering: the first block after prepare waits until the samples are settled and the slot
 * renderer has made its passes, while realtime blocks, later blocks and a stopped renderer must
 * not hang. AudioThread gives the tests a wait with a time limit in place of a bare join.
 */
#include <atomic>
#include <thread>
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
// Runs a function on its own thread, as a host's audio thread would.
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> work)
            : thread (
                  [this, work]
                  {
                      work();
                      finished.signal();
                  })
    {
    }
    // Joins without a time limit, so the work must be able to end by then. Locals the work
    // captures by reference must be declared before the AudioThread, so that they outlive it.
    ~AudioThread() { thread.join(); }
    // The event resets itself when a wait succeeds, so a second call after a true result would
    // time out.
    bool finishesWithin (int ms) { return finished.wait (ms); }

private:
    // Declared before the thread: members are built in this order, and the work may signal the
    // event as soon as the thread starts. It is also destroyed only after the thread.
    juce::WaitableEvent finished;
    std::thread thread;
};

using EngineThreads = kelvotest::EngineTest;
using OfflineStartThreads = kelvotest::EngineTest;
} // namespace

TEST_F (EngineThreads, TheEditorAndTheLoaderWorkWhileTheCallbackRuns)
{
    for (int t = 0; t < 8; ++t)
        installSound (*processor, t, makeSound (24000, [] (int i) { return 0.3f * (float) std::sin (i * 0.03); }));
    // Track 2 plays in slices, two of them, the second starting at one half. The editor loop below
    // moves that start while the callback runs.
    setParam ("sliceMode2", 1.0f);
    processor->effects.sliceSettings[2].count.store (2);
    processor->effects.sliceSettings[2].start[1].store (0.5f);
    processor->mailboxes.spectrumTap.source.store (8);
    rig->prepare (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Not atomic: only the audio thread writes it, and this thread reads it after waiting for that
    // thread to finish.
    bool finite = true;
    AudioThread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                midi.clear();
                // Every block starts a note at sample 10, going round the twelve notes 36 to 47,
                // so voices keep starting while sounds and settings change.
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + blocks % 12, (juce::uint8) 100), 10);
                block.clear();
                rig->processBlock (block, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        finite = finite && std::isfinite (block.getSample (c, i));
                ++blocks;
            }
        });

    // The loader, installing new sounds from its own thread.
    std::thread loader (
        [&]
        {
            for (int round = 0; ! stop.load(); ++round)
            {
                // Replaces the sound of one track after another, about every 3 ms, with one half
                // as long as the first, so a sound can be swapped while it plays.
                installSound (*processor, round % 8,
                              makeSound (12000, [round] (int i)
                                         { return 0.2f * (float) std::sin (i * 0.01 * (1 + round % 5)); }));
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });

    // The editor on this thread: steps, locks, envelopes, parameters, mailboxes, previews and taps.
    float seen = 0.0f;
    // Gives up after 60 seconds. A stalled callback then fails the block count below instead of
    // hanging the test.
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
    for (int i = 0; blocks.load() < 400 && juce::Time::getMillisecondCounter() < giveUp; ++i)
    {
        const int t = i % 8;
        processor->setStep (1 + i % 32, i % 3 != 0);
        processor->pattern.velocities[t][i % 32][i % 3].store (float (1 + i % 127));
        processor->pattern.ratchets[t][i % 32].store (1 + i % 3);
        processor->pattern.plPitch[t][i % 32].store (i % 2 ? NAN : 3.0f);
        processor->pattern.plShuffle[i % 32].store (i % 5 ? NAN : 0.4f);
        processor->pattern.cycleFlags[t][i % 32].store (i % 4 == 0 ? 0x0201u : 0u);
        processor->effects.ampEnv[t].y[1].store ((i % 10) / 10.0f);
        processor->effects.ampEnv[t].on.store (i % 2 == 0);
        // Raised after the point and the switch are stored, so a reader that reacts to the new
        // version finds the new values.
        processor->effects.ampEnv[t].version.fetch_add (1);
        processor->effects.sliceSettings[2].start[1].store (0.3f + (i % 5) * 0.1f);
        processor->chromaticMask.store (i % 256);
        processor->mailboxes.padHitTrack.store (t);
        // 512 or 513: the 2 above the low byte matches the track given slices at the start, and
        // the low part picks one of its two.
        processor->mailboxes.sliceAudition.store ((2 << 8) | (i % 2));
        processor->mailboxes.releaseHeld.store (i % 7 == 0);
        processor->mailboxes.recordArmed.store (i % 11 == 0);
        // The heavier work, such as building a preview sound and setting parameters, runs on one
        // pass in 50.
        if (i % 50 == 0)
        {
            processor->mailboxes.auditionViaTrack.store (i % 100 == 0);
            processor->mailboxes.auditionSlot.store (t);
            processor->postPreview (makeSound (2400, [] (int k) { return 0.1f * (float) std::sin (k * 0.3); }));
            setParam ("mute" + juce::String (t), (i / 50) % 2 ? 1.0f : 0.0f);
            setParam ("level" + juce::String (t), -10.0f + (float) (i % 10));
            setParam ("instrumentType", (float) t);
        }
        if (i % 9 == 0)
            processor->mailboxes.stopPreview.store (true);
        // Reads what the callback publishes while it is being written. Adding it all up lets one
        // check at the end show that no value was infinite or NaN.
        seen += processor->readouts.outputPeak.load() + processor->mailboxes.spectrumTap.ring[i % 8192].load() +
                processor->readouts.playheadTap.position.load() + (float) processor->readouts.playStep[t].load() +
                (float) processor->readouts.triggerCount[t].load() +
                (float) processor->readouts.lastVoicedStep[t].load();
        std::this_thread::yield();
    }
    stop.store (true);
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // can still be joined would terminate the program.
    loader.join();
    ASSERT_TRUE (audio.finishesWithin (10000));
    EXPECT_GE (blocks.load(), 400);
    EXPECT_TRUE (finite);
    EXPECT_TRUE (std::isfinite (seen));
}

TEST_F (OfflineStartThreads, TheFirstOfflineBlockWaitsForTheSlots)
{
    // With the event unset the samples count as still loading. This must come before the first
    // block is run.
    processor->slots.samplesSettled.reset();
    rig->offline = true;
    rig->prepare (48000.0, 256);

    std::atomic<bool> released { false };
    bool returnedAfterRelease = false;
    int passesBefore = 0, passesAfter = 0;
    {
        AudioThread audio (
            [&]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer none;
                rig->processBlock (block, none);
                returnedAfterRelease = released.load();
                passesAfter = processor->slots.renderGeneration.load();
            });
        EXPECT_FALSE (audio.finishesWithin (200)); // still waiting for the loader
        // Read while the block is still held back, so the difference checked below covers only
        // what happened after this point.
        passesBefore = processor->slots.renderGeneration.load();
        // Set before the signal, so the block sees true if it really waited and false if it
        // returned early.
        released.store (true);
        processor->slots.samplesSettled.signal();
        ASSERT_TRUE (audio.finishesWithin (10000));
    }
    EXPECT_TRUE (returnedAfterRelease);
    EXPECT_GE (passesAfter - passesBefore, 2); // and for two full passes of the slot renderer

    // The next offline block does not wait, whatever the loader is doing.
    processor->slots.samplesSettled.reset();
    AudioThread next (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer none;
            rig->processBlock (block, none);
        });
    EXPECT_TRUE (next.finishesWithin (10000));
}

TEST_F (OfflineStartThreads, OnlyOfflineStartsWaitAndAStoppedRendererEndsTheWait)
{
    processor->slots.samplesSettled.reset();
    const auto runsThrough = [this] (bool offline)
    {
        // Set before prepare, and prepare runs each time, so every call tests a fresh start and
        // not a later block.
        rig->offline = offline;
        rig->prepare (48000.0, 256);
        AudioThread audio (
            [this]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer none;
                rig->processBlock (block, none);
            });
        return audio.finishesWithin (10000);
    };
    EXPECT_TRUE (runsThrough (false)); // a realtime block never waits

    processor->slots.samplesSettled.signal();
    // The exit flag comes before the wake-up, so a renderer sleeping on renderWake finds it when
    // it wakes. The samples are already signalled as settled, which leaves the renderer as the
    // only thing the next start could wait for.
    processor->slotRenderer.signalThreadShouldExit();
    processor->slots.renderWake.signal();
    processor->slotRenderer.stopThread (5000);
    EXPECT_TRUE (runsThrough (true)); // no renderer to wait for
}
