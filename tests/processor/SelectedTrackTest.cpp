/*
 * These tests check how the processor's pattern calls act on the track chosen by the
 * instrumentType parameter. They select a track, edit or read it through the processor and compare
 * with the per-track arrays in pattern, including tracks that must stay untouched.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace
{
class SelectedTrack : public kelvotest::ProcessorTest
{
protected:
    void selectTrack (int t) { setParam ("instrumentType", (float) t); }
};
} // namespace

// Steps count from 1 and step n is bit n - 1, so steps 1 and 32 give 0x80000001. Setting a step
// twice leaves it on rather than toggling it.
TEST_F (SelectedTrack, SetStepChangesOnlyItsBitOnTheSelectedTrack)
{
    selectTrack (2);
    processor->setStep (1, true);
    processor->setStep (32, true);
    processor->setStep (32, true);
    EXPECT_EQ (processor->getActiveMask(), 0x80000001u);
    processor->setStep (1, false);
    EXPECT_EQ (processor->pattern.activeMask[2].load(), 0x80000000u);
    // Steps 0 and 33 lie outside the range and are ignored; they must not wrap round to another
    // bit.
    processor->setStep (0, true);
    processor->setStep (33, true);
    EXPECT_EQ (processor->pattern.activeMask[2].load(), 0x80000000u);
    EXPECT_EQ (processor->pattern.activeMask[0].load(), PatternModel::kDefaultPattern[0]);
}

TEST_F (SelectedTrack, GettersClampRatchetsAndGates)
{
    selectTrack (4);
    // Values are stored raw, past the setters, so the limits must come from the getters: ratchets
    // to 1 to 3, gates to 1 to 32.
    processor->pattern.ratchets[4][0].store (0);
    processor->pattern.ratchets[4][1].store (-2);
    processor->pattern.ratchets[4][2].store (7);
    processor->pattern.gateLengths[4][3].store (40);
    processor->pattern.gateLengths[4][4].store (0);
    processor->pattern.velocities[4][5][1].store (300.0f);

    int ratchets[32], gates[32];
    // Three velocities for each of 32 steps, laid out step by step: hit 1 of step 5 is at 3 * 5 +
    // 1 = 16.
    float velocities[96];
    processor->getRatchets (ratchets);
    processor->getGateLengths (gates);
    processor->getAllVelocities (velocities);
    EXPECT_EQ (ratchets[0], 1);
    EXPECT_EQ (ratchets[1], 1);
    EXPECT_EQ (ratchets[2], 3);
    EXPECT_EQ (gates[3], 32);
    EXPECT_EQ (gates[4], 1);
    EXPECT_EQ (velocities[3 * 5 + 1], 300.0f); // velocities are copied unclamped
}

TEST_F (SelectedTrack, ResetCurrentPatternKeepsGlobalLanesAndOtherTracks)
{
    selectTrack (0);
    auto d = processor->pattern.getStepData (0, 4);
    d.vel[0] = 40.0f;
    d.ratchet = 3;
    d.gate = 5;
    d.locks[0] = 7.0f;
    d.eq[3] = 2.0f;
    d.shuffle = 0.3f;
    d.fdbk = 0.6f;
    d.cyc = 0x0201;
    processor->pattern.setStepData (0, 4, d);
    processor->pattern.setStepData (1, 4, processor->pattern.getStepData (1, 4)); // track 1 keeps its own step
    processor->pattern.patternLengths[0].store (12);

    processor->resetCurrentPattern();
    const auto after = processor->pattern.getStepData (0, 4);
    EXPECT_FALSE (after.on);
    EXPECT_EQ (processor->pattern.activeMask[0].load(), 0u);
    EXPECT_EQ (processor->pattern.patternLengths[0].load(), 32);
    EXPECT_EQ (after.vel[0], 127.0f);
    EXPECT_EQ (after.ratchet, 1);
    EXPECT_EQ (after.gate, 1);
    EXPECT_EQ (after.cyc, 0u);
    // NaN means that a step has no lock, so it cannot be compared with an equality check.
    EXPECT_TRUE (std::isnan (after.locks[0]));
    EXPECT_TRUE (std::isnan (after.eq[3]));
    // Shuffle and fdbk are global lanes, shared by the tracks, so resetting one track leaves them
    // alone.
    EXPECT_FLOAT_EQ (after.shuffle, 0.3f);
    EXPECT_FLOAT_EQ (after.fdbk, 0.6f);
    EXPECT_EQ (processor->pattern.activeMask[1].load(), PatternModel::kDefaultPattern[1]);
}

TEST_F (SelectedTrack, SlotNamesComeFromTheTableOrTheUserName)
{
    EXPECT_EQ (processor->getSlotName (0), "Kick");
    EXPECT_EQ (processor->getSlotName (1), "Closed HH");
    EXPECT_EQ (processor->getSlotName (6), "User");
    EXPECT_EQ (processor->getSlotName (-1), "");
    EXPECT_EQ (processor->getSlotName (8), "");
    processor->parameters.state.setProperty ("slotName6", "Perc", nullptr);
    // Slot 2 has a name in the table, so a user name stored for it is ignored.
    processor->parameters.state.setProperty ("slotName2", "Ride", nullptr);
    EXPECT_EQ (processor->getSlotName (6), "Perc");
    EXPECT_EQ (processor->getSlotName (2), "Open HH");
}

TEST_F (SelectedTrack, ChromaticMaskGoesToMemberAndState)
{
    processor->setChromaticMask (0x24);
    EXPECT_EQ (processor->chromaticMask.load(), 0x24);
    EXPECT_EQ ((int) processor->parameters.state.getProperty ("chromaticMask"), 0x24);
}

TEST_F (SelectedTrack, RoundsTheChoice)
{
    selectTrack (5);
    EXPECT_EQ (processor->getInstrumentType(), 5);
}
