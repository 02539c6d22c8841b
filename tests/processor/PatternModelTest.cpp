#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace
{
class PatternModel : public kelvotest::ProcessorTest
{
protected:
    void selectTrack (int t) { setParam ("instrumentType", (float) t); }
};
} // namespace

TEST_F (PatternModel, SetStepChangesOnlyItsBitOnTheSelectedTrack)
{
    selectTrack (2);
    processor->setStep (1, true);
    processor->setStep (32, true);
    processor->setStep (32, true);
    EXPECT_EQ (processor->getActiveMask(), 0x80000001u);
    processor->setStep (1, false);
    EXPECT_EQ (processor->activeMask[2].load(), 0x80000000u);
    processor->setStep (0, true);
    processor->setStep (33, true);
    EXPECT_EQ (processor->activeMask[2].load(), 0x80000000u);
    EXPECT_EQ (processor->activeMask[0].load(), KelvoProcessor::kDefaultPattern[0]);
}

TEST_F (PatternModel, GettersClampRatchetsAndGates)
{
    selectTrack (4);
    processor->ratchets[4][0].store (0);
    processor->ratchets[4][1].store (-2);
    processor->ratchets[4][2].store (7);
    processor->gateLengths[4][3].store (40);
    processor->gateLengths[4][4].store (0);
    processor->velocities[4][5][1].store (300.0f);

    int ratchets[32], gates[32];
    float velocities[96];
    processor->getRatchets (ratchets);
    processor->getGateLengths (gates);
    processor->getAllVelocities (velocities);
    EXPECT_EQ (ratchets[0], 1);
    EXPECT_EQ (ratchets[1], 1);
    EXPECT_EQ (ratchets[2], 3);
    EXPECT_EQ (gates[3], 32);
    EXPECT_EQ (gates[4], 1);
    EXPECT_EQ (velocities[3 * 5 + 1], 300.0f);  // velocities are copied unclamped
}

TEST_F (PatternModel, ResetCurrentPatternKeepsGlobalLanesAndOtherTracks)
{
    selectTrack (0);
    auto d = processor->getStepData (0, 4);
    d.vel[0] = 40.0f;
    d.ratchet = 3;
    d.gate = 5;
    d.locks[0] = 7.0f;
    d.eq[3] = 2.0f;
    d.shuffle = 0.3f;
    d.fdbk = 0.6f;
    d.cyc = 0x0201;
    processor->setStepData (0, 4, d);
    processor->setStepData (1, 4, processor->getStepData (1, 4));  // track 1 keeps its own step
    processor->patternLengths[0].store (12);

    processor->resetCurrentPattern();
    const auto after = processor->getStepData (0, 4);
    EXPECT_FALSE (after.on);
    EXPECT_EQ (processor->activeMask[0].load(), 0u);
    EXPECT_EQ (processor->patternLengths[0].load(), 32);
    EXPECT_EQ (after.vel[0], 127.0f);
    EXPECT_EQ (after.ratchet, 1);
    EXPECT_EQ (after.gate, 1);
    EXPECT_EQ (after.cyc, 0u);
    EXPECT_TRUE (std::isnan (after.locks[0]));
    EXPECT_TRUE (std::isnan (after.eq[3]));
    EXPECT_FLOAT_EQ (after.shuffle, 0.3f);
    EXPECT_FLOAT_EQ (after.fdbk, 0.6f);
    EXPECT_EQ (processor->activeMask[1].load(), KelvoProcessor::kDefaultPattern[1]);
}

TEST_F (PatternModel, StepDataRoundTripsAndSharesTheGlobalLanes)
{
    KelvoProcessor::StepData d;
    d.on = true;
    d.vel[0] = 10.0f; d.vel[1] = 20.0f; d.vel[2] = 30.0f;
    d.ratchet = 2;
    d.gate = 9;
    d.pan = -0.5f;
    for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
        d.locks[k] = (float) k + 0.5f;
    for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
        d.eq[k] = 100.0f + (float) k;
    d.shuffle = 0.3f;
    d.fdbk = 0.2f;
    d.cyc = 0x1203;
    processor->setStepData (5, 4, d);

    const auto back = processor->getStepData (5, 4);
    EXPECT_TRUE (back.on);
    EXPECT_EQ (back.vel[2], 30.0f);
    EXPECT_EQ (back.ratchet, 2);
    EXPECT_EQ (back.gate, 9);
    EXPECT_EQ (back.pan, -0.5f);
    for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
        EXPECT_EQ (back.locks[k], (float) k + 0.5f) << KelvoProcessor::kTrackLockNames[k];
    EXPECT_EQ (back.eq[5], 105.0f);
    EXPECT_EQ (back.cyc, 0x1203u);
    // The lanes in step-data order are the named members.
    EXPECT_EQ (processor->plSlice[5][4].load(), 12.5f);
    EXPECT_EQ (processor->plRvb[5][4].load(), 11.5f);
    EXPECT_EQ (processor->plSlStr[5][4].load(), 16.5f);
    // The swing lock of step 4 is now 0.3 for every track.
    for (int t = 0; t < 8; ++t)
        EXPECT_FLOAT_EQ (processor->getStepData (t, 4).shuffle, 0.3f);

    d.on = false;
    processor->setStepData (5, 4, d);
    EXPECT_FALSE (processor->getStepData (5, 4).on);
}

TEST_F (PatternModel, RemovingABellMovesOrClearsItsLocks)
{
    for (int s = 0; s < 32; ++s)
        for (int k = 0; k < 6; ++k)
            processor->plEq[6][k][s].store (10.0f * (float) k + (float) s);

    processor->removeEqBellLocks (6, 2);
    EXPECT_EQ (processor->plEq[6][4][3].load(), 43.0f);

    processor->removeEqBellLocks (6, 0);
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_EQ (processor->plEq[6][2][s].load(), 40.0f + (float) s);
        EXPECT_EQ (processor->plEq[6][3][s].load(), 50.0f + (float) s);
        EXPECT_TRUE (std::isnan (processor->plEq[6][4][s].load()));
        EXPECT_TRUE (std::isnan (processor->plEq[6][5][s].load()));
        EXPECT_EQ (processor->plEq[6][0][s].load(), (float) s);
    }
    processor->plEq[6][4][0].store (1.0f);
    processor->removeEqBellLocks (6, 1);
    EXPECT_TRUE (std::isnan (processor->plEq[6][4][0].load()));
    EXPECT_EQ (processor->plEq[6][2][0].load(), 40.0f);
}

TEST_F (PatternModel, SlotNamesComeFromTheTableOrTheUserName)
{
    EXPECT_EQ (processor->getSlotName (0), "Kick");
    EXPECT_EQ (processor->getSlotName (1), "Closed HH");
    EXPECT_EQ (processor->getSlotName (6), "User");
    EXPECT_EQ (processor->getSlotName (-1), "");
    EXPECT_EQ (processor->getSlotName (8), "");
    processor->parameters.state.setProperty ("slotName6", "Perc", nullptr);
    processor->parameters.state.setProperty ("slotName2", "Ride", nullptr);
    EXPECT_EQ (processor->getSlotName (6), "Perc");
    EXPECT_EQ (processor->getSlotName (2), "Open HH");
}

TEST_F (PatternModel, ChromaticMaskGoesToMemberAndState)
{
    processor->setChromaticMask (0x24);
    EXPECT_EQ (processor->chromaticMask.load(), 0x24);
    EXPECT_EQ ((int) processor->parameters.state.getProperty ("chromaticMask"), 0x24);
}

TEST_F (PatternModel, SelectedTrackRoundsTheChoice)
{
    selectTrack (5);
    EXPECT_EQ (processor->getInstrumentType(), 5);
}
