/*
 * Checks when a refresh derives a track's slices from its sound and when it leaves hand-edited
 * markers alone. The tests install a click loop or edit the slice settings directly, call the
 * refresher on the test thread, then read the settings back. What counts is the order of install,
 * edit and refresh, because the refresher remembers per track which buffer it last sliced.
 */
#include "processor/SliceRefresher.h"
#include "support/EngineRig.h"

namespace
{
// One bar at 120 BPM with clicks on beats 2, 3 and 4: slices at 0, 0.25, 0.5 and 0.75.
SampleBuffer::Ptr beatClicks()
{
    return kelvotest::makeSound (96000,
                                 [] (int i)
                                 {
                                     // 24000 frames make a beat, so frame 48100 lies 100 frames
                                     // into the third click, where the decay has reached 0.8 / e,
                                     // about 0.29. The first beat stays silent, so the slice at 0
                                     // has no click behind it.
                                     const int sinceBeat = i % 24000;
                                     return i >= 24000 && sinceBeat < 480
                                                ? 0.8f * (float) std::exp (-sinceBeat / 100.0) *
                                                      ((i & 1) ? 1.0f : -1.0f)
                                                : 0.0f;
                                 });
}

class SliceRefresherTest : public kelvotest::EngineTest
{
protected:
    SliceSettings& slices() { return processor->effects.sliceSettings[0]; }

    // Leaves two slices, 0 and the given start, a count that can't be mistaken for the four
    // derived ones.
    void handEdit (float start)
    {
        slices().count.store (2);
        slices().start[1].store (start);
        slices().handEdited.store (true);
    }

    SliceRefresher refresher;
};
} // namespace

TEST_F (SliceRefresherTest, DerivesSlicesFromTheTracksSound)
{
    EXPECT_FALSE (refresher.refresh (*processor, 0)) << "no sound yet";
    EXPECT_EQ (slices().count.load(), 1);
    EXPECT_FALSE (refresher.refresh (*processor, 8));

    const auto sound = beatClicks();
    kelvotest::installSound (*processor, 0, sound);
    ASSERT_TRUE (refresher.refresh (*processor, 0));
    ASSERT_EQ (slices().count.load(), 4);
    EXPECT_NEAR (slices().start[2].load(), 0.5f, 0.001f);
    EXPECT_EQ (refresher.slicedBuffer[0], sound.get());
}

TEST_F (SliceRefresherTest, HandEditsLastAsLongAsTheSoundDoes)
{
    const auto sound = beatClicks();
    kelvotest::installSound (*processor, 0, sound);

    // A fresh editor (nothing sliced yet) keeps hand edits restored with the state.
    handEdit (0.4f);
    refresher.refresh (*processor, 0);
    EXPECT_EQ (slices().count.load(), 2);
    EXPECT_FLOAT_EQ (slices().start[1].load(), 0.4f);

    // A stretched render of the same sound is the same sound.
    SampleBuffer::Ptr stretched = beatClicks();
    stretched->source = sound.get();
    stretched->stretch = 2.0;
    {
        // The render and the source it was made from change under one lock, so no reader pairs one
        // with the wrong other.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotRendered[0] = stretched;
        processor->slots.slotRenderedFrom[0] = sound.get();
    }
    refresher.refresh (*processor, 0);
    EXPECT_FLOAT_EQ (slices().start[1].load(), 0.4f);
    EXPECT_TRUE (slices().handEdited.load());

    // Another sound: the edits go and the slices are derived again.
    kelvotest::installSound (*processor, 0, beatClicks());
    // The new buffer holds identical samples, yet the edits go: sameness is judged by buffer, not
    // by content.
    refresher.refresh (*processor, 0);
    EXPECT_FALSE (slices().handEdited.load());
    EXPECT_EQ (slices().count.load(), 4);
}

TEST_F (SliceRefresherTest, MarkersEditedAfterSlicingStay)
{
    kelvotest::installSound (*processor, 0, beatClicks());
    refresher.refresh (*processor, 0);
    handEdit (0.4f);
    refresher.refresh (*processor, 0);
    EXPECT_EQ (slices().count.load(), 2);
    EXPECT_FLOAT_EQ (slices().start[1].load(), 0.4f);
}
