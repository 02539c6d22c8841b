/*
 * Presses the dice in an editor window and checks what a roll writes into the pattern and what it
 * leaves alone. The state of the selected track decides what one click does: roll a new step
 * pattern, new pitches for the playing steps, a fill variation, or a slice pattern built from the
 * lanes of the track's slices. Rolls are recorded in per-track histories, and the tests check that
 * recent step patterns do not come back. The track, its mode and its lanes must be set up before
 * the click.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <set>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "ui/sequencer/FreshDraw.h"

namespace
{
int hits (juce::uint32 bits) { return (int) std::bitset<32> (bits).count(); }

// A processor and its window; the dice is pressed as a producer presses it.
class EditorDice : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        // The shared random generator is seeded after the window is built, so draws made from it
        // during setup cannot shift the sequence a test starts with.
        EditorTest::SetUp();
        juce::Random::getSystemRandom().setSeed (2026);
    }
    void selectTrack (int track)
    {
        setParam ("instrumentType", (float) track);
        editor().setInstrument (track);
    }
    void roll() { kelvotest::click (editor().diceIcon, { 8.0f, 8.0f }); }
    void makeChromatic (int track, bool notes)
    {
        // Both masks hold one bit per track and are overwritten whole, so track 5 gives 32 and no
        // other track stays chromatic.
        processor->setChromaticMask (1 << track);
        processor->noteDiceMask = notes ? (1 << track) : 0;
    }
    // Gives the track's slices these lanes: the lane cache is computed once for the sound and its starts, then
    // its entries are replaced (the cache is kept while the sound, the starts and the count stay).
    void stampLanes (int track, std::vector<int> lanes)
    {
        editor().sliceLanes (track);
        editor().sliceLaneCache[track] = std::move (lanes);
    }

    // A one-bar sample cut in four slices at its quarters, of the given lanes.
    void loadFourSlices (int track, std::vector<int> lanes)
    {
        auto& k = *processor;
        auto buffer = juce::ReferenceCountedObjectPtr<SampleBuffer> (new SampleBuffer());
        buffer->sampleRate = 48000.0;
        // 96000 samples at 48 kHz last 2 s, which is one bar of four beats at the 120 BPM stored
        // below as 12000.
        buffer->numSamples = 96000;
        {
            const juce::SpinLock::ScopedLockType lock (k.slots.slotLock);
            k.slots.slotSource[track] = buffer;
        }
        auto& slices = k.effects.sliceSettings[track];
        // The count and starts go in before stampLanes, because changing them later would make the
        // cache recompute and lose the given lanes.
        slices.count.store (4);
        const float starts[] = { 0.0f, 0.25f, 0.5f, 0.75f };
        for (int i = 0; i < 4; ++i)
            slices.start[i].store (starts[i]);
        stampLanes (track, std::move (lanes));
        k.readouts.bpmTimes100.store (12000);
        setParam ("sliceMode" + juce::String (track), 1.0f);
    }
    PatternModel& pattern() { return processor->pattern; }
};
} // namespace

TEST (FreshDraw, GivesUpAfterItsRepeatsAndKeepsTheLastDraw)
{
    // The last argument says whether a draw is a repeat; here it always says yes, so the repeats
    // run out and the hundredth draw is returned.
    int draws = 0;
    EXPECT_EQ (drawFresh (
                   99, [&] { return ++draws; }, [] (int) { return true; }),
               100);
    EXPECT_EQ (draws, 100) << "the first draw and 99 repeats";

    draws = 0;
    EXPECT_EQ (drawFresh (
                   64, [&] { return ++draws; }, [] (int d) { return d < 3; }),
               3)
        << "stops at the first fresh draw";
}

TEST_F (EditorDice, TwoHundredOneShotRollsNeverRepeatTheCurrentMaskOrTheLastFifty)
{
    selectTrack (0);
    pattern().pans[0][3].store (0.5f);
    pattern().plPitch[0][7].store (4.0f);
    pattern().patternLengths[0].store (24);
    // The ratchet of 3 and velocity of 20 are there to be wiped: a new rhythm starts with single,
    // full hits.
    pattern().ratchets[0][2].store (3);
    pattern().velocities[0][2][1].store (20.0f);

    std::vector<juce::uint32> rolled;
    for (int i = 0; i < 200; ++i)
    {
        const auto before = pattern().activeMask[0].load();
        roll();
        const auto mask = pattern().activeMask[0].load();
        ASSERT_NE (mask, before) << "roll " << i;
        // Roll 60 is compared with rolls 59 down to 10; early rolls have fewer before them, so the
        // second condition stops the index from going below zero.
        for (size_t back = 1; back <= 50 && back <= rolled.size(); ++back)
            ASSERT_NE (mask, rolled[rolled.size() - back]) << "roll " << i << " repeats the roll " << back << " back";
        // The second 16 steps must vary the first with the same number of hits: 0x1111 followed by
        // 0x1121 would pass, four hits each but one moved.
        const auto first = mask & 0xffffu, second = mask >> 16;
        ASSERT_EQ (hits (first), hits (second)) << "roll " << i;
        ASSERT_NE (first, second) << "roll " << i;
        ASSERT_GE (hits (first), 2);
        ASSERT_LE (hits (first), 7);
        rolled.push_back (mask);
    }
    // 200 rolls leave 50 entries, so the history drops old masks and reaches exactly as far back
    // as the repeat check above.
    EXPECT_EQ (editor().patternHistory[0].size(), 50);
    EXPECT_EQ (editor().stepGrid.activeMask, rolled.back()) << "the grid shows the roll";
    EXPECT_EQ (pattern().ratchets[0][2].load(), 1);
    EXPECT_EQ (pattern().velocities[0][2][1].load(), 127.0f);
    EXPECT_EQ (pattern().pans[0][3].load(), 0.5f) << "pans, locks and the length stay";
    EXPECT_EQ (pattern().plPitch[0][7].load(), 4.0f);
    EXPECT_EQ (pattern().patternLengths[0].load(), 24);
}

TEST_F (EditorDice, NotesRollNewPitchesOntoThePlayingStepsOnly)
{
    selectTrack (5);
    makeChromatic (5, true);
    // Every fourth step plays, from 0 to 28, so each roll has eight notes to set.
    pattern().activeMask[5].store (0x11111111u);
    pattern().plPitch[5][1].store (-3.0f); // an off step keeps its note
    const auto mask = pattern().activeMask[5].load();

    std::set<juce::String> texts;
    for (int i = 0; i < 50; ++i)
    {
        roll();
        juce::String text;
        for (int s = 0; s < 32; ++s)
            if ((mask >> s) & 1u)
            {
                const float note = pattern().plPitch[5][s].load();
                // NaN marks a step without a pitch of its own, so every playing step must have
                // received a note.
                ASSERT_FALSE (std::isnan (note));
                ASSERT_GE (note, -24.0f);
                ASSERT_LE (note, 24.0f);
                text << (int) note << ",";
            }
        texts.insert (text);

        // The anchors are at least 5 steps apart, and no two of them 16 apart, either way round.
        const auto& a = editor().noteAnchors[5];
        ASSERT_TRUE (a[0] < a[1] && a[1] < a[2]);
        for (int x = 0; x < 3; ++x)
            for (int y = x + 1; y < 3; ++y)
            {
                // Distance is measured round the 32-step loop: anchors 2 and 29 are 27 apart one
                // way but 5 the other, which is just allowed.
                const int d = a[y] - a[x], around = std::min (d, 32 - d);
                ASSERT_GE (around, 5) << a[x] << " and " << a[y];
                ASSERT_NE (around, 16) << a[x] << " and " << a[y];
            }
    }
    EXPECT_EQ (texts.size(), 50u) << "fifty rolls, fifty different melodies";
    EXPECT_EQ (pattern().activeMask[5].load(), mask) << "the rhythm stays";
    EXPECT_EQ (pattern().plPitch[5][1].load(), -3.0f);
    EXPECT_EQ (editor().stepGrid.pitches[4], pattern().plPitch[5][4].load()) << "the note lane shows them";
}

TEST_F (EditorDice, NotesOnATrackWithoutStepsDoNothingAndNotesLeaveAFillAlone)
{
    selectTrack (5);
    makeChromatic (5, true);
    pattern().activeMask[5].store (0);
    roll();
    for (int s = 0; s < 32; ++s)
        ASSERT_TRUE (std::isnan (pattern().plPitch[5][s].load()));

    pattern().activeMask[5].store (0x0101u);
    processor->toggleFill (5);
    // The steps are stored again after the switch, so the check below does not depend on what
    // toggleFill does to them.
    pattern().activeMask[5].store (0x0101u);
    roll();
    EXPECT_EQ (pattern().activeMask[5].load(), 0x0101u) << "no fill variation";
    EXPECT_FALSE (std::isnan (pattern().plPitch[5][0].load()));
    EXPECT_TRUE (editor().fillHistory[5].isEmpty());
}

TEST_F (EditorDice, WithTheFillOnTheDiceRollsAFillVariation)
{
    selectTrack (0);
    processor->toggleFill (0);
    roll();
    EXPECT_EQ (editor().fillHistory[0].size(), 1);
    EXPECT_TRUE (editor().patternHistory[0].isEmpty());
    EXPECT_TRUE (processor->isFillOn (0));
}

TEST_F (EditorDice, SliceRollsPlayTheTracksOwnSlicesOfTheWantedLanes)
{
    selectTrack (7);
    loadFourSlices (7, { 0, 1, 0, 2 });
    pattern().patternLengths[7].store (12);
    // Steps 20 to 31 are set, all beyond the length of 12, so a roll that wrote over them would be
    // seen.
    pattern().activeMask[7].store (0xfff00000u);
    pattern().plSlice[7][20].store (3.0f);

    for (int i = 0; i < 20; ++i)
    {
        roll();
        const auto mask = pattern().activeMask[7].load();
        ASSERT_NE (mask & 0xfffu, 0u) << "roll " << i;
        ASSERT_EQ (mask >> 12, 0xfff00000u >> 12) << "steps from the length on are untouched";
        for (int s = 0; s < 12; ++s)
            if ((mask >> s) & 1u)
            {
                const float slice = pattern().plSlice[7][s].load();
                // A missing slice would be NaN, and both comparisons are false for NaN, so this
                // also proves that one was chosen.
                ASSERT_TRUE (slice >= 0.0f && slice <= 3.0f) << s;
                ASSERT_EQ (pattern().velocities[7][s][0].load(), 127.0f);
            }
    }
    EXPECT_EQ (pattern().plSlice[7][20].load(), 3.0f);
    EXPECT_EQ (editor().slicePatternHistory[7].size(), 20);
    EXPECT_FALSE (editor().autoSliceLayout[7]);
}

TEST_F (EditorDice, SliceRollsWithOnlySnareSlicesPlaySnaresAndWithoutLanesDoNothing)
{
    selectTrack (6);
    loadFourSlices (6, { 1, 1, 1, 1 });
    for (int i = 0; i < 10; ++i)
    {
        roll();
        const auto mask = pattern().activeMask[6].load();
        EXPECT_GE (hits (mask), 2) << "the backbeats play";
        EXPECT_LE (hits (mask), 16) << "no kicks or hats, only the styles' snare hits";
        EXPECT_EQ (mask & 1u, 0u) << "no style has a snare on the downbeat";
    }

    pattern().activeMask[6].store (0x5u);
    processor->effects.sliceSettings[6].count.store (2);
    // The count changes first and the lanes are stamped after it; 5 and 7 are not lanes the dice
    // rolls for, so the mask must stay.
    stampLanes (6, { 5, 7 });
    roll();
    EXPECT_EQ (pattern().activeMask[6].load(), 0x5u);
}

TEST_F (EditorDice, TheWordsShowAndChooseOnlyOnAChromaticTrackOutsideSliceMode)
{
    selectTrack (2);
    window->settle (30);
    EXPECT_FALSE (editor().notesWord.isVisible());
    EXPECT_TRUE (editor().diceHint.isVisible());

    makeChromatic (2, false);
    window->settle (30);
    EXPECT_TRUE (editor().notesWord.isVisible());
    EXPECT_TRUE (editor().patternWord.lit);
    EXPECT_FALSE (editor().diceHint.isVisible());
    // The right edge of the text is measured inside the word, so adding the word's position gives
    // where the visible letters end.
    EXPECT_FLOAT_EQ ((float) editor().notesWord.getX() + editor().notesWord.textRight,
                     (float) editor().diceIcon.getX() - 8.0f)
        << "NOTES ends 8 units left of the dice";

    kelvotest::click (editor().notesWord, { 10.0f, 8.0f });
    EXPECT_EQ (processor->noteDiceMask, 1 << 2);
    EXPECT_TRUE (editor().notesWord.lit);
    EXPECT_FALSE (editor().patternWord.lit);
    kelvotest::click (editor().patternWord, { 10.0f, 8.0f });
    EXPECT_EQ (processor->noteDiceMask, 0);
}
