/*
 * These tests drive the background sample loader of a KelvoProcessor through real files in a
 * sandbox home. A test puts files in place, makes the processor, requests samples with
 * setSlotSample, waits on samplesSettled and then compares each slot's status, reference and
 * playable buffer with what the files allow. Loader and test share the slot state under
 * loaderLock, and holding that lock lets a test line up several requests before any is picked.
 * Files must exist before the request that should find them, except where the retry itself is
 * under test.
 */
#include <gtest/gtest.h>
#include <atomic>

#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"
#include "support/Utf8.h"

using Status = KelvoProcessor::SampleStatus;

namespace
{
using kelvotest::utf8;

// Polls every 5 ms, for conditions that have no event to wait on. The condition is checked before
// the clock, so it runs at least once even with a timeout of 0.
template <typename Predicate>
bool waitUntil (Predicate done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

// Every test starts from an empty sandbox home; the processor is made once the files are in place.
class LoaderThreads : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }

    void TearDown() override
    {
        // The processor goes first, so its loader no longer works on the files when they are
        // deleted. The volumes root is static and would otherwise leak from
        // MovedFilesAreFoundAgain into later tests.
        processor.reset();
        SampleBank::setVolumesRoot (juce::File ("/Volumes"));
        kelvotest::Sandbox::clearHome();
    }

    // Waits for whatever construction itself requested, so a test's own requests begin from a
    // settled loader.
    void start()
    {
        processor = std::make_unique<KelvoProcessor>();
        ASSERT_TRUE (settle());
    }

    // Returns false on timeout. Call it without holding loaderLock, since the loader needs that
    // lock to finish its work.
    bool settle (int timeoutMs = 10000) { return processor->slots.samplesSettled.wait (timeoutMs); }

    static juce::File home() { return kelvotest::Sandbox::home(); }

    // A short sine file; frames picks its length, so files of one name can differ in size.
    static juce::File sineFile (const juce::File& file, int frames = 4800)
    {
        // The length is passed in seconds: 4800 frames become 0.1 s at 48 kHz. Mono 16-bit audio
        // takes 2 bytes a frame, so a different frame count also means a different file size.
        EXPECT_TRUE (kelvotest::writeSineFile (file, 48000, 1, 16, frames / 48000.0)) << file.getFullPathName();
        return file;
    }

    // A size of 0 means that none was recorded, which rules out the search by name and size.
    static SampleRef ref (const juce::String& path, juce::int64 size = 0, const juce::String& rel = {})
    {
        SampleRef r;
        r.path = path;
        r.size = size;
        r.rel = rel;
        return r;
    }

    // Gives -1 when the slot has nothing to play, so the result tables can tell a missing buffer
    // from an empty one.
    int frames (int slot)
    {
        const auto buffer = processor->slots.getPlayableBuffer (slot);
        return buffer == nullptr ? -1 : buffer->numSamples;
    }

    std::unique_ptr<KelvoProcessor> processor;
};
} // namespace

// Each sound has its own length, 1000 frames for slot 0 up to 6000 for slot 5, so a file loaded
// into the wrong slot shows up in the frame count.
TEST_F (LoaderThreads, FactorySoundsFillSlotsZeroToFive)
{
    const char* const folders[] = { "Kick", "Closed hh", "Open hh", "Snare", "Clap", "FM" };
    for (int s = 0; s < 6; ++s)
        sineFile (SampleBank::factoryFolder (s).getChildFile ("sound.wav"), 1000 * (s + 1));

    processor = std::make_unique<KelvoProcessor>();
    ASSERT_TRUE (settle (5000));
    for (int s = 0; s < 6; ++s)
    {
        const auto file = SampleBank::factoryFolder (s).getChildFile ("sound.wav");
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::ready) << s;
        EXPECT_EQ (processor->slots.getSlotRef (s).rel, juce::String ("Factory Sounds/") + folders[s] + "/sound.wav");
        EXPECT_EQ (processor->slots.getSlotRef (s).path, file.getFullPathName());
        EXPECT_EQ (processor->slots.getSlotRef (s).size, file.getSize());
        EXPECT_EQ (frames (s), 1000 * (s + 1)) << s;
        EXPECT_EQ (processor->slots.getPlayableBuffer (s)->sampleRate, 48000.0);
    }
    // The last two slots have no factory sound and must not borrow one.
    for (int s : { 6, 7 })
    {
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::empty);
        EXPECT_EQ (processor->slots.getPlayableBuffer (s), nullptr);
    }
}

TEST_F (LoaderThreads, WithoutFactorySoundsEverySlotStaysEmpty)
{
    start();
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::empty) << s;
        EXPECT_EQ (processor->slots.getPlayableBuffer (s), nullptr) << s;
    }
    // The test writes nothing into these folders and the home was cleared, so they have to be
    // created along the way even when there is no sound to put in them.
    for (int s = 0; s < 6; ++s)
        EXPECT_TRUE (SampleBank::factoryFolder (s).isDirectory()) << s;
}

TEST_F (LoaderThreads, OnlyTheNewestRequestOfASlotIsServed)
{
    // Lengths of 1000 and 2000 frames reveal which request ended up in the buffer, independently
    // of the path the slot reports.
    const auto first = sineFile (home().getChildFile ("first.wav"), 1000);
    const auto second = sineFile (home().getChildFile ("second.wav"), 2000);
    start();

    {
        // Both requests land before the loader can pick either.
        const juce::ScopedLock lock (processor->slots.loaderLock);
        // JUCE's critical section is re-entrant, so setSlotSample may take the lock again on this
        // thread.
        processor->setSlotSample (3, ref (first.getFullPathName()), false);
        processor->setSlotSample (3, ref (second.getFullPathName()), false);
    }
    ASSERT_TRUE (settle());
    EXPECT_EQ (processor->slots.getSlotRef (3).path, second.getFullPathName());
    EXPECT_EQ (frames (3), 2000);

    // However the loader's work and the requests interleave, the last request wins.
    for (int round = 0; round < 20; ++round)
    {
        processor->setSlotSample (3, ref (first.getFullPathName()), false);
        processor->setSlotSample (3, ref (second.getFullPathName()), false);
        ASSERT_TRUE (settle());
        ASSERT_EQ (frames (3), 2000) << round;
        ASSERT_EQ (processor->slots.getSlotStatus (3), Status::ready);
    }
}

TEST_F (LoaderThreads, SettledOnlyOnceEveryRequestIsServed)
{
    const auto file = sineFile (home().getChildFile ("a.wav"));
    start();

    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        for (int s = 0; s < 8; ++s)
            processor->setSlotSample (s, ref (file.getFullPathName()), true);
        // A wait of 0 only polls. A longer one would gain nothing, because the loader cannot serve
        // a request while this thread holds the lock.
        EXPECT_FALSE (processor->slots.samplesSettled.wait (0));
    }
    ASSERT_TRUE (settle());
    // The arrays are read directly here, so the lock is taken to see generations and statuses from
    // the same moment.
    const juce::ScopedLock lock (processor->slots.loaderLock);
    for (int s = 0; s < 8; ++s)
    {
        // A slot is served when the generation last loaded equals the one last requested; a
        // request made in between would leave the loaded one behind.
        EXPECT_EQ (processor->slots.slotLoadedGen[s], processor->slots.slotRequestGen[s]) << s;
        EXPECT_EQ (processor->slots.slotStatus[s], Status::ready) << s;
    }
}

TEST_F (LoaderThreads, LowerSlotsAreServedFirst)
{
    // Long enough that serving them takes a while, so a wrong order would be seen.
    const auto file = sineFile (home().getChildFile ("long.wav"), 48000 * 20);
    start();
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        // Slot 6 is requested before slot 2, so a loader working in order of arrival would finish
        // 6 first and be caught.
        processor->setSlotSample (6, ref (file.getFullPathName()), false);
        processor->setSlotSample (2, ref (file.getFullPathName()), false);
    }
    bool sixBeforeTwo = false;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            const juce::ScopedLock lock (processor->slots.loaderLock);
            const auto& status = processor->slots.slotStatus;
            // The flag latches: once slot 6 has been seen ready while slot 2 was still loading,
            // later polls cannot clear it. Both statuses are read under one lock, so the pair is
            // never a mix of two moments.
            sixBeforeTwo = sixBeforeTwo || (status[6] == Status::ready && status[2] == Status::loading);
            return status[6] == Status::ready && status[2] == Status::ready;
        },
        20000));
    EXPECT_FALSE (sixBeforeTwo);
}

// Each case asks for a path that no longer exists and fills one slot. Four can be resolved, by
// rel, by name and size, on another volume or through an unaccented folder name; two must stay
// missing.
TEST_F (LoaderThreads, MovedFilesAreFoundAgain)
{
    const auto presets = SampleBank::presetsFolder();
    const auto inPresets = sineFile (presets.getChildFile ("Kits/Moved/k.wav"));
    // The searched files differ in length and so in size: 4000 frames give 8044 bytes with a
    // 44-byte header, 3000 give 6044. A match on size therefore cannot pick one of the others.
    const auto inMusic = sineFile (home().getChildFile ("Music/Drums/kick.wav"), 4000);
    const auto volumes = home().getChildFile ("vols");
    const auto onDisk = sineFile (volumes.getChildFile ("Disk2/Samples/hat.wav"), 3000);
    const auto accented = sineFile (home().getChildFile ("Creme/clap.wav"), 2000);
    const auto sameName = sineFile (home().getChildFile ("Loops/snare.wav"), 1000);
    // Set before the processor exists, so the loader looks for mounted disks in the sandbox from
    // its first request on.
    SampleBank::setVolumesRoot (volumes);

    // The size mismatch case is off by 2 bytes, a single 16-bit frame, so nearly equal sizes must
    // not count as a match.
    const struct
    {
        const char* what;
        SampleRef request;
        Status status;
        juce::File found;
    } cases[] = {
        { "moved within the presets folder, found through rel",
          ref ("/old/Kelvo Presets/Kits/Moved/k.wav", 0, "Kits/Moved/k.wav"), Status::ready, inPresets },
        { "moved below the music folder, found by name and size", ref ("/old/disk/Drums/kick.wav", inMusic.getSize()),
          Status::ready, inMusic },
        { "on another mounted disk", ref ("/Volumes/Disk1/Samples/hat.wav", onDisk.getSize()), Status::ready, onDisk },
        { "in a folder now spelled without accents", ref (utf8 ("/gone/Cr\xc3\xa8me/clap.wav"), accented.getSize()),
          Status::ready, accented },
        { "same name, other size", ref ("/old/Loops/snare.wav", sameName.getSize() + 2), Status::missing, {} },
        { "no size recorded: no search", ref ("/old/disk/Drums/kick.wav", 0), Status::missing, {} },
    };

    start();
    for (int s = 0; s < (int) std::size (cases); ++s)
        processor->setSlotSample (s, cases[s].request, false);
    ASSERT_TRUE (settle());

    for (int s = 0; s < (int) std::size (cases); ++s)
    {
        const auto& c = cases[s];
        EXPECT_EQ (processor->slots.getSlotStatus (s), c.status) << c.what;
        // A missing file is not reported as an error, so the message is empty for both outcomes.
        EXPECT_EQ (processor->slots.getSlotMessage (s), "") << c.what;
        const auto now = processor->slots.getSlotRef (s);
        if (c.status == Status::ready)
        {
            EXPECT_EQ (now.path, c.found.getFullPathName()) << c.what;
            // The slot takes the size of the file found, even where the request had 0, as in the
            // rel case.
            EXPECT_EQ (now.size, c.found.getSize()) << c.what;
            // Only a file inside the presets folder gets a rel, here "Kits/Moved/k.wav"; elsewhere
            // it is empty.
            EXPECT_EQ (now.rel, c.found.isAChildOf (presets) ? c.found.getRelativePathFrom (presets) : juce::String())
                << c.what;
        }
        else
        {
            EXPECT_EQ (now.path, c.request.path) << c.what; // a missing slot keeps its request
            EXPECT_EQ (processor->slots.getPlayableBuffer (s), nullptr) << c.what;
        }
    }
}

// The request has no size, so a search by name and size is ruled out and only the recorded move
// can lead to the file. The old prefix matches despite its different case, and the rest,
// "Kit/kick.wav", is appended to the new folder.
TEST_F (LoaderThreads, RecordedFolderMovesAreFollowed)
{
    const auto moved = sineFile (home().getChildFile ("New Samples/Kit/kick.wav"));
    SampleBank::Library library;
    library.moves.add ({ "/Volumes/Old/Samples", home().getChildFile ("New Samples").getFullPathName() });
    SampleBank::writeLibrary (library);

    start();
    processor->setSlotSample (0, ref ("/volumes/old/samples/Kit/kick.wav"), false);
    ASSERT_TRUE (settle());
    EXPECT_EQ (processor->slots.getSlotStatus (0), Status::ready);
    EXPECT_EQ (processor->slots.getSlotRef (0).path, moved.getFullPathName());
}

TEST_F (LoaderThreads, AMissingFileIsPutBackOnlyByTheRetry)
{
    const auto gone = home().getChildFile ("Gone/back.wav");
    const auto wandered = home().getChildFile ("Gone/wandered.wav");
    start();
    // 9600 frames of 2 bytes plus a 44-byte header make 19244 bytes, the size the files will have
    // once written. With it recorded, a full search would accept wandered.wav, so its staying
    // missing means that no search ran.
    processor->setSlotSample (0, ref (gone.getFullPathName(), 9600 * 2 + 44), false);
    processor->setSlotSample (1, ref (wandered.getFullPathName(), 9600 * 2 + 44), false);
    ASSERT_TRUE (settle());
    ASSERT_EQ (processor->slots.getSlotStatus (0), Status::missing);
    ASSERT_EQ (processor->slots.getSlotStatus (1), Status::missing);

    // One file comes back where it was; the other only where a search would find it.
    sineFile (gone, 9600);
    sineFile (home().getChildFile ("Music/Gone/wandered.wav"), 9600);
    // No new request is made: the loader has to notice the returned file by itself, and the
    // timeout leaves room for its retry.
    ASSERT_TRUE (waitUntil ([&] { return processor->slots.getSlotStatus (0) == Status::ready; }, 12000));
    EXPECT_EQ (frames (0), 9600);
    ASSERT_TRUE (settle());
    EXPECT_EQ (processor->slots.getSlotStatus (1), Status::missing);
}

TEST_F (LoaderThreads, FailedAndEmptyResults)
{
    const auto valid = sineFile (home().getChildFile ("valid.wav"));
    const auto longFile = home().getChildFile ("hundred.wav");
    {
        // The low rate makes a file well over the 30 s limit out of only 100000 frames.
        juce::AudioBuffer<float> audio (1, 100000); // 100 s at 1 kHz
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (0.3 * i));
        ASSERT_TRUE (kelvotest::writeAudioFile (longFile, audio, 1000, 16));
    }
    kelvotest::writeText (home().getChildFile ("junk.wav"), "junk");

    // The path is playable on its own, so falling back to it would give ready instead of the
    // expected failure.
    auto recipeWithPath = ref (valid.getFullPathName());
    recipeWithPath.recipe = "not a recipe";
    auto cropped = ref (longFile.getFullPathName());
    cropped.crop = 40.0;

    // The cropped case expects 1440000 frames, which is 30 s at 48 kHz: the 100 s source is cut to
    // the limit and converted from 1 kHz. Where nothing can play, frames is -1.
    const struct
    {
        const char* what;
        SampleRef request;
        Status status;
        const char* message;
        int frames;
    } cases[] = {
        { "a recipe is rendered, its path ignored", recipeWithPath, Status::failed,
          "Not a sound recipe this version knows", -1 },
        { "a long file without a crop", ref (longFile.getFullPathName()), Status::failed, "Longer than 30 s", -1 },
        { "a long file with a crop", cropped, Status::ready, "", 1440000 },
        { "not audio", ref (home().getChildFile ("junk.wav").getFullPathName()), Status::failed,
          "Not an audio format this system can open", -1 },
        { "an empty request", {}, Status::empty, "", -1 },
    };

    start();
    // Every slot first plays something, so the results show that failures leave no buffer behind.
    for (int s = 0; s < (int) std::size (cases); ++s)
        processor->setSlotSample (s, ref (valid.getFullPathName()), false);
    // Without this wait the second round could replace requests not yet served, and the slots
    // would never have held a buffer to lose.
    ASSERT_TRUE (settle());
    for (int s = 0; s < (int) std::size (cases); ++s)
        processor->setSlotSample (s, cases[s].request, false);
    ASSERT_TRUE (settle());

    for (int s = 0; s < (int) std::size (cases); ++s)
    {
        const auto& c = cases[s];
        EXPECT_EQ (processor->slots.getSlotStatus (s), c.status) << c.what;
        EXPECT_EQ (processor->slots.getSlotMessage (s), c.message) << c.what;
        EXPECT_EQ (frames (s), c.frames) << c.what;
    }
    // A failed slot keeps the recipe it was asked for, and a loaded one keeps its crop.
    EXPECT_EQ (processor->slots.getSlotRef (0).recipe, "not a recipe");
    EXPECT_DOUBLE_EQ (processor->slots.getSlotRef (2).crop, 40.0);
}

TEST_F (LoaderThreads, ReplacedBuffersAreFreedOnceNobodyHoldsThem)
{
    // Reports its own destruction through a flag owned by the test, which must therefore outlive
    // the buffer.
    struct TrackedBuffer : KelvoProcessor::SampleBuffer
    {
        explicit TrackedBuffer (std::atomic<bool>& flag) : destroyed (flag) {}
        ~TrackedBuffer() override { destroyed = true; }
        std::atomic<bool>& destroyed;
    };

    start();
    // With the loader stopped, nothing else can serve the requests for slot 7 or release buffers
    // while the test installs its own.
    processor->sampleLoader.stopThread (2000);

    // Installed while the loader is stopped, as its own results would be.
    std::atomic<bool> destroyed { false };
    KelvoProcessor::SampleBufferPtr held = new TrackedBuffer (destroyed);
    // Makes a request to get a fresh generation, reads it under the lock and hands it to
    // installSample, so the buffer arrives as the answer to the newest request.
    const auto install = [&] (KelvoProcessor::SampleBufferPtr buffer)
    {
        processor->setSlotSample (7, ref ("/any.wav"), true);
        const juce::uint32 generation = [&]
        {
            const juce::ScopedLock l (processor->slots.loaderLock);
            return processor->slots.slotRequestGen[7];
        }();
        processor->installSample (7, buffer, generation, Status::ready, {}, nullptr);
    };
    install (held);
    // Replaces the tracked buffer in the slot, after which the slot no longer plays it but the
    // test still holds a reference.
    install (new KelvoProcessor::SampleBuffer());
    processor->sampleLoader.startThread();

    // Still held by the test (standing in for the audio thread): the loader keeps it alive.
    juce::Thread::sleep (300);
    EXPECT_FALSE (destroyed.load());
    // Drops the test's reference. The buffer may be freed only on a later pass of the loader, so
    // the flag is polled with a generous timeout.
    held = nullptr;
    EXPECT_TRUE (waitUntil ([&] { return destroyed.load(); }, 12000));
}
