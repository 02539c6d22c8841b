/*
 * Rolls random fill variations over known patterns and checks what a roll may change and what it
 * must leave alone: the downbeats, the steps past the pattern's length, the stored main pattern
 * and the slice lanes. Each test sets up its pattern first and switches the fill on afterwards,
 * since the pattern at that moment is the one the variations start from. The rolls are random, so
 * the checks sit inside loops and state rules that hold for every roll, not exact results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"

namespace
{
// A processor and its window with the selected track's fill switched on, rolled again and again.
class EditorFills : public kelvotest::EditorTest
{
protected:
    // Seeding the shared generator after the window exists makes the rolls drawn from it start at
    // the same point in each run, whatever the set-up itself drew.
    void SetUp() override
    {
        EditorTest::SetUp();
        juce::Random::getSystemRandom().setSeed (4711);
    }
    void selectTrack (int track)
    {
        setParam ("instrumentType", (float) track);
        editor().setInstrument (track);
    }
    // Switches the fill on over the main pattern as it stands.
    void fillOn (int track)
    {
        // The pattern is saved as text and written back after the toggle, so the fill starts from
        // these steps whatever toggleFill puts in their place.
        const auto main = p().patternToString (track);
        processor->toggleFill (track);
        p().patternFromString (track, main);
    }
    PatternModel& p() { return processor->pattern; }
    PatternModel::StepData step (int t, int s) { return p().getStepData (t, s); }
};
} // namespace

TEST_F (EditorFills, WithTheFillOffNothingChanges)
{
    selectTrack (0);
    // Comparing the whole pattern as text catches a change to a lock or a velocity as well as to
    // the step mask.
    const auto before = p().patternToString (0);
    editor().rollFillVariation();
    EXPECT_EQ (p().patternToString (0), before);
    EXPECT_TRUE (editor().fillHistory[0].isEmpty());
}

TEST_F (EditorFills, EachFillDiffersFromTheMainPatternAndTheLastFifty)
{
    selectTrack (1);
    fillOn (1);
    const auto main = processor->getStateProperty ("fillMain1").toString();
    juce::StringArray made;
    for (int i = 0; i < 60; ++i)
    {
        editor().rollFillVariation();
        const auto fill = p().patternToString (1);
        ASSERT_NE (fill, main) << "roll " << i;
        // Looks back at most 50 fills. At i = 55 it compares with made[54] down to made[5], so a
        // fill older than that may come again.
        for (int back = 1; back <= 50 && back <= made.size(); ++back)
            ASSERT_NE (fill, made[made.size() - back]) << "roll " << i;
        made.add (fill);
    }
    // Sixty rolls leave fifty entries: the history drops old fills once it is full.
    EXPECT_EQ (editor().fillHistory[1].size(), 50);
    EXPECT_EQ (processor->getStateProperty ("fillMain1").toString(), main) << "the main pattern stays kept";
    EXPECT_EQ (editor().stepGrid.activeMask, p().activeMask[1].load()) << "the grid shows the fill";
}

TEST_F (EditorFills, TheDownbeatsOfEachBarAreNeverVaried)
{
    selectTrack (3);
    auto& v = p().velocities[3];
    // Bits 0 and 16 are the first steps of the two bars. Step 4 is an ordinary hit that a roll is
    // free to change. The unusual velocities 33 and 44 would show a downbeat that was rewritten,
    // even if it stayed on.
    p().activeMask[3].store ((1u << 0) | (1u << 16) | (1u << 4));
    v[0][0].store (33.0f);
    v[16][0].store (44.0f);
    fillOn (3);
    for (int i = 0; i < 40; ++i)
    {
        editor().rollFillVariation();
        ASSERT_TRUE (step (3, 0).on) << i;
        ASSERT_TRUE (step (3, 16).on) << i;
        ASSERT_EQ (step (3, 0).vel[0], 33.0f);
        ASSERT_EQ (step (3, 16).vel[0], 44.0f);
    }
}

TEST_F (EditorFills, AShortPatternGetsItsFigureWithinItsLength)
{
    selectTrack (2);
    p().patternLengths[2].store (12);
    // Steps 16 to 31 are on although the pattern is 12 steps long. They lie outside it, so a roll
    // that wrote past the length would disturb the shifted mask.
    p().activeMask[2].store (0xffff0000u);
    fillOn (2);
    for (int i = 0; i < 30; ++i)
    {
        editor().rollFillVariation();
        ASSERT_EQ (p().activeMask[2].load() >> 12, 0xffff0000u >> 12) << "steps past the length stay";
        ASSERT_FALSE (step (2, 0).on) << "step 1 is never varied";
    }

    // Three steps: the figure covers them all and nothing else is varied.
    processor->endFill (2);
    // The fill was ended first, so this length belongs to the main pattern. Hits left over in
    // steps 3 to 11 from the rolls above would also fail the mask check below.
    p().patternLengths[2].store (3);
    fillOn (2);
    for (int i = 0; i < 10; ++i)
    {
        editor().rollFillVariation();
        ASSERT_EQ (p().activeMask[2].load() >> 3, 0xffff0000u >> 3);
    }
}

TEST_F (EditorFills, AOneStepPatternRunsOutOfNewFillsAndStillEnds)
{
    // Only a few different fills exist: the repeats run out and the last attempt stands.
    selectTrack (4);
    p().patternLengths[4].store (1);
    fillOn (4);
    for (int i = 0; i < 60; ++i)
        editor().rollFillVariation();
    // Repeated fills are recorded too: the history is full although a one-step pattern cannot give
    // fifty different ones.
    EXPECT_EQ (editor().fillHistory[4].size(), 50);
    EXPECT_EQ (p().activeMask[4].load() >> 1, 0u);
}

TEST_F (EditorFills, WithoutAStoredMainPatternTheCurrentPatternServes)
{
    selectTrack (0);
    processor->toggleFill (0);
    processor->removeStateProperty ("fillMain0");
    // Steps 0 and 16 are the downbeats, which a roll leaves alone, so they must survive if the
    // roll started from this mask.
    p().activeMask[0].store (0x00010001u);
    editor().rollFillVariation();
    EXPECT_TRUE (step (0, 0).on) << "the variation starts from the current steps";
    EXPECT_TRUE (step (0, 16).on);
}

TEST_F (EditorFills, SlicedFillsKeepTheBackbeatSnareAndPlayOnlyLanesTheSlicesHave)
{
    selectTrack (6);
    auto& k = *processor;
    auto buffer = juce::ReferenceCountedObjectPtr<SampleBuffer> (new SampleBuffer());
    // 96000 samples at 48000 Hz last 2 s, which is one bar of four beats at the 120 BPM stored
    // below as 12000. The four slices therefore start on the quarters.
    buffer->sampleRate = 48000.0;
    buffer->numSamples = 96000;
    {
        const juce::SpinLock::ScopedLockType lock (k.slots.slotLock);
        k.slots.slotSource[6] = buffer;
    }
    k.effects.sliceSettings[6].count.store (4);
    for (int i = 0; i < 4; ++i)
        k.effects.sliceSettings[6].start[i].store (0.25f * (float) i);
    k.readouts.bpmTimes100.store (12000);
    setParam ("sliceMode6", 1.0f);
    editor().sliceLaneCache[6] = { 0, 2, 0, 2 }; // no snare slices: the figures' snares play hats

    p().activeMask[6].store ((1u << 4) | (1u << 12));
    p().plSlice[6][4].store (1.0f);
    p().plSlice[6][12].store (1.0f);
    fillOn (6);
    for (int i = 0; i < 30; ++i)
    {
        editor().rollFillVariation();
        const auto mask = p().activeMask[6].load();
        // The figure sits at the end of the 32 steps. Each step that is on there needs a slice
        // lock: NaN would mean no lock, and a value above 3 a slice the track does not have.
        for (int s = 20; s < 32; ++s)
            if ((mask >> s) & 1u)
            {
                const float slice = p().plSlice[6][s].load();
                ASSERT_FALSE (std::isnan (slice)) << s;
                ASSERT_TRUE (slice >= 0.0f && slice <= 3.0f) << s;
            }
    }
    EXPECT_FALSE (editor().autoSliceLayout[6]);

    // A backbeat snare slice on step 5 survives everything but the end figure.
    editor().sliceLaneCache[6] = { 0, 1, 0, 2 };
    // The fill is still on from the rolls above, so this toggle switches it off and the mask below
    // is written to the main pattern before the fill starts again.
    processor->toggleFill (6);
    p().activeMask[6].store ((1u << 4) | (1u << 12));
    fillOn (6);
    for (int i = 0; i < 30; ++i)
    {
        editor().rollFillVariation();
        ASSERT_TRUE (step (6, 4).on) << i;
        ASSERT_EQ (p().plSlice[6][4].load(), 1.0f) << i;
    }
}
