/*
 * Exercises sound requests for the processor's slots, playing the loader's part by hand. A request
 * made through setSlotSample gets a new generation number unless it asks for the sound the slot
 * already has, and installSample must be given that number for its result to count. Status,
 * message, buffer and pending audition are then read back from the shared slot state. Since the
 * loader thread is stopped first, nothing is installed unless a test does it.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

using Status = KelvoProcessor::SampleStatus;

namespace
{
// The loader is stopped so that requests stay pending and results are installed by the test alone.
class SlotRequests : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Waits up to 2000 ms for the thread to end, so that no real load result can race with the
        // tests' own installSample calls.
        processor->sampleLoader.stopThread (2000);
    }

    static SampleRef file (const char* path, double crop = -1.0)
    {
        SampleRef r;
        r.path = path;
        r.crop = crop;
        return r;
    }

    static KelvoProcessor::SampleBufferPtr buffer()
    {
        // Each call makes a new object, which lets the tests tell buffers apart by pointer. The
        // audio content is not set because no test reads it.
        KelvoProcessor::SampleBufferPtr b = new KelvoProcessor::SampleBuffer();
        b->audio.setSize (1, 16);
        b->numSamples = 16;
        return b;
    }

    juce::uint32 generation (int slot)
    {
        // slotRequestGen is read under loaderLock. The result is a snapshot: a later accepted
        // request for the slot makes it out of date.
        const juce::ScopedLock lock (processor->slots.loaderLock);
        return processor->slots.slotRequestGen[slot];
    }
};
} // namespace

TEST_F (SlotRequests, SameSoundIsIgnoredUnlessEmptyOrForced)
{
    processor->setSlotSample (2, file ("/x/a.wav", 12.0), false);
    EXPECT_EQ (processor->slots.getSlotStatus (2), Status::loading);
    const auto g = generation (2);

    // Crops 0.0004 apart count as the same sound, so the generation stands still. 12.002 is about
    // 0.002 away and makes a new request.
    processor->setSlotSample (2, file ("/x/a.wav", 12.0004), false);
    EXPECT_EQ (generation (2), g);
    processor->setSlotSample (2, file ("/x/a.wav", 12.002), false);
    EXPECT_EQ (generation (2), g + 1);
    // The sound is identical to the last one, so only the force flag can raise the generation
    // here.
    processor->setSlotSample (2, file ("/x/a.wav", 12.002), true);
    EXPECT_EQ (generation (2), g + 2);

    // While the slot is empty, the same (empty) sound is a new request.
    processor->setSlotSample (3, {}, false);
    const auto g3 = generation (3);
    processor->setSlotSample (3, {}, false);
    EXPECT_EQ (generation (3), g3 + 1);
}

TEST_F (SlotRequests, StatusesAfterResultsAndTheSameSoundRule)
{
    for (const auto status : { Status::ready, Status::missing, Status::failed })
    {
        // Forced because the slot still holds this sound from the pass before; without it the
        // second and third passes would get no new generation.
        processor->setSlotSample (1, file ("/x/b.wav"), true);
        processor->installSample (1, status == Status::ready ? buffer() : nullptr, generation (1), status, "msg",
                                  nullptr);
        EXPECT_EQ (processor->slots.getSlotStatus (1), status);
        const auto g = generation (1);
        // A missing or failed sound is not tried again by asking for it once more; that takes the
        // force flag.
        processor->setSlotSample (1, file ("/x/b.wav"), false);
        EXPECT_EQ (generation (1), g) << (int) status;
    }
}

TEST_F (SlotRequests, RecipesCompareByTextOnly)
{
    SampleRef recipe;
    recipe.recipe = "kvdrum 3\nkind=fm\n";
    processor->setSlotSample (5, recipe, false);
    const auto g = generation (5);
    auto sameRecipe = recipe;
    sameRecipe.path = "/other/path.wav";
    sameRecipe.crop = 4.0;
    processor->setSlotSample (5, sameRecipe, false);
    EXPECT_EQ (generation (5), g);
    EXPECT_TRUE (SampleRef::sameSound (recipe, sameRecipe));
    // Path and crop are equal here, yet a recipe and a plain file are still different sounds.
    EXPECT_FALSE (SampleRef::sameSound (recipe, file ("/other/path.wav", 4.0)));
}

TEST_F (SlotRequests, SameSoundComparesRelBeforePath)
{
    SampleRef a = file ("/old/home/Kelvo Presets/x.wav"), b = file ("/new/home/Kelvo Presets/x.wav");
    EXPECT_FALSE (SampleRef::sameSound (a, b));
    // With equal non-empty rel values the differing home folders no longer matter, whereas above,
    // with rel empty, the path decided.
    a.rel = b.rel = "x.wav";
    EXPECT_TRUE (SampleRef::sameSound (a, b));
    b.rel = "y.wav";
    EXPECT_FALSE (SampleRef::sameSound (a, b));
    b.size = 99; // size never counts
    b.rel = "x.wav";
    EXPECT_TRUE (SampleRef::sameSound (a, b));
}

TEST_F (SlotRequests, SlotsOutsideTheRangeAreIgnored)
{
    // Valid slots are 0 to 7, so 8 and -1 are the nearest values outside. Even a forced request
    // must leave the eight slots untouched.
    processor->setSlotSample (8, file ("/a.wav"), true);
    processor->setSlotSample (-1, file ("/a.wav"), true);
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::empty);
}

TEST_F (SlotRequests, OnlyTheNewestGenerationIsInstalled)
{
    processor->setSlotSample (0, file ("/a.wav"), false);
    const auto older = generation (0);
    processor->setSlotSample (0, file ("/b.wav"), false);
    const auto newer = generation (0);

    // The result for /a.wav arrives after /b.wav was requested. Its generation is stale, so it is
    // dropped and the slot goes on loading.
    processor->installSample (0, buffer(), older, Status::ready, {}, nullptr);
    EXPECT_EQ (processor->slots.getSlotStatus (0), Status::loading);
    EXPECT_EQ (processor->slots.getPlayableBuffer (0), nullptr);

    auto fresh = buffer();
    SampleRef resolved = file ("/moved/b.wav");
    // The resolved reference replaces the requested one, so the slot now reports /moved/b.wav
    // instead of /b.wav.
    processor->installSample (0, fresh, newer, Status::ready, {}, &resolved);
    EXPECT_EQ (processor->slots.getSlotStatus (0), Status::ready);
    EXPECT_EQ (processor->slots.getPlayableBuffer (0), fresh);
    EXPECT_EQ (processor->slots.getSlotRef (0).path, "/moved/b.wav");
}

TEST_F (SlotRequests, EmptyRequestKeepsTheOldBufferUntilInstalled)
{
    processor->setSlotSample (4, file ("/a.wav"), false);
    auto old = buffer();
    processor->installSample (4, old, generation (4), Status::ready, {}, nullptr);

    // The status turns empty at once, but the old buffer stays playable until the empty result is
    // installed.
    processor->setSlotSample (4, {}, false);
    EXPECT_EQ (processor->slots.getSlotStatus (4), Status::empty);
    EXPECT_EQ (processor->slots.getPlayableBuffer (4), old);

    processor->installSample (4, nullptr, generation (4), Status::empty, {}, nullptr);
    EXPECT_EQ (processor->slots.getPlayableBuffer (4), nullptr);
    EXPECT_EQ (processor->slots.retiredBuffers.size(), 1); // the replaced buffer waits for the loader to free it
}

TEST_F (SlotRequests, PendingAuditionFiresOnlyWhenItsLoadSucceeds)
{
    // A load that ends without a sound drops the audition; a later load does not fire it.
    for (const auto status : { Status::missing, Status::failed, Status::empty })
    {
        processor->setSlotSample (6, file ("/a.wav"), true);
        processor->slots.pendingAuditionSlot.store (6);
        processor->installSample (6, nullptr, generation (6), status, "gone", nullptr);
        // -1 means that no audition is pending.
        EXPECT_EQ (processor->slots.pendingAuditionSlot.load(), -1) << (int) status;
        EXPECT_EQ (processor->slots.getSlotMessage (6), "gone");

        processor->setSlotSample (6, file ("/b.wav"), true);
        processor->installSample (6, buffer(), generation (6), Status::ready, {}, nullptr);
        EXPECT_EQ (processor->mailboxes.auditionSlot.load(), -1) << (int) status;
    }

    // A ready install of another slot leaves the pending audition alone; its own ready install fires it.
    processor->setSlotSample (6, file ("/c.wav"), true);
    processor->slots.pendingAuditionSlot.store (6);
    processor->setSlotSample (7, file ("/d.wav"), false);
    processor->installSample (7, buffer(), generation (7), Status::ready, {}, nullptr);
    EXPECT_EQ (processor->mailboxes.auditionSlot.load(), -1);
    EXPECT_EQ (processor->slots.pendingAuditionSlot.load(), 6);

    EXPECT_EQ (processor->slots.getSlotMessage (6), "");
    processor->installSample (6, buffer(), generation (6), Status::ready, {}, nullptr);
    EXPECT_EQ (processor->mailboxes.auditionSlot.load(), 6);
    EXPECT_EQ (processor->slots.pendingAuditionSlot.load(), -1);
}

TEST_F (SlotRequests, PlayableBufferPrefersARenderOfTheCurrentSource)
{
    // The renders are the test's own: the renderer would replace them with its own.
    processor->slotRenderer.stopThread (2000);
    processor->setSlotSample (3, file ("/a.wav"), false);
    auto source = buffer();
    processor->installSample (3, source, generation (3), Status::ready, {}, nullptr);
    auto render = buffer();
    {
        // The render and the source it came from are set under one lock, so that a reader taking
        // slotLock cannot see one without the other.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotRendered[3] = render;
        processor->slots.slotRenderedFrom[3] = source.get();
    }
    EXPECT_EQ (processor->slots.getPlayableBuffer (3), render);

    // The old render is still stored, but its recorded source no longer matches the installed
    // buffer. The local source pointer keeps the old buffer alive, so the new one cannot reuse its
    // address and match by accident.
    processor->setSlotSample (3, file ("/b.wav"), false);
    processor->installSample (3, buffer(), generation (3), Status::ready, {}, nullptr);
    EXPECT_NE (processor->slots.getPlayableBuffer (3), render);
}
