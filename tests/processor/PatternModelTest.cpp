/*
 * Checks the pattern's per-step storage in two ways: a step written and read back as one struct,
 * and the EQ lock lanes after a bell is removed. Results are compared with the atomic lanes
 * underneath, which ties positions in the lock array to named lanes. NaN in a lane means the step
 * has no lock there.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace
{
using PatternModelTest = kelvotest::ProcessorTest;
} // namespace

TEST_F (PatternModelTest, StepDataRoundTripsAndSharesTheGlobalLanes)
{
    KelvoProcessor::StepData d;
    d.on = true;
    d.vel[0] = 10.0f;
    d.vel[1] = 20.0f;
    d.vel[2] = 30.0f;
    d.ratchet = 2;
    d.gate = 9;
    d.pan = -0.5f;
    // Each lock holds its index plus a half, so a stored value names its slot: 12.5 in plSlice
    // means lock 12 landed there.
    for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
        d.locks[k] = (float) k + 0.5f;
    for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
        d.eq[k] = 100.0f + (float) k;
    d.shuffle = 0.3f;
    d.fdbk = 0.2f;
    d.cyc = 0x1203;
    processor->pattern.setStepData (5, 4, d);

    const auto back = processor->pattern.getStepData (5, 4);
    EXPECT_TRUE (back.on);
    EXPECT_EQ (back.vel[2], 30.0f);
    EXPECT_EQ (back.ratchet, 2);
    EXPECT_EQ (back.gate, 9);
    EXPECT_EQ (back.pan, -0.5f);
    for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
        EXPECT_EQ (back.locks[k], (float) k + 0.5f) << PatternModel::kTrackLockNames[k];
    EXPECT_EQ (back.eq[5], 105.0f);
    EXPECT_EQ (back.cyc, 0x1203u);
    // The lanes in step-data order are the named members.
    EXPECT_EQ (processor->pattern.plSlice[5][4].load(), 12.5f);
    EXPECT_EQ (processor->pattern.plRvb[5][4].load(), 11.5f);
    EXPECT_EQ (processor->pattern.plSlStr[5][4].load(), 16.5f);
    // The swing lock of step 4 is now 0.3 for every track.
    for (int t = 0; t < 8; ++t)
        EXPECT_FLOAT_EQ (processor->pattern.getStepData (t, 4).shuffle, 0.3f);

    d.on = false;
    processor->pattern.setStepData (5, 4, d);
    EXPECT_FALSE (processor->pattern.getStepData (5, 4).on);
}

TEST_F (PatternModelTest, RemovingABellMovesOrClearsItsLocks)
{
    // Lane k at step s holds 10k + s, so 43 can only be lane 4, step 3.
    for (int s = 0; s < 32; ++s)
        for (int k = 0; k < 6; ++k)
            processor->pattern.plEq[6][k][s].store (10.0f * (float) k + (float) s);

    // Bell 0 owns lanes 2 and 3, bell 1 lanes 4 and 5; index 2 matches no bell and must change
    // nothing.
    processor->pattern.removeEqBellLocks (6, 2);
    EXPECT_EQ (processor->pattern.plEq[6][4][3].load(), 43.0f);

    // Bell 1's lanes slide down into bell 0's place, and the pair they leave becomes NaN.
    processor->pattern.removeEqBellLocks (6, 0);
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_EQ (processor->pattern.plEq[6][2][s].load(), 40.0f + (float) s);
        EXPECT_EQ (processor->pattern.plEq[6][3][s].load(), 50.0f + (float) s);
        EXPECT_TRUE (std::isnan (processor->pattern.plEq[6][4][s].load()));
        EXPECT_TRUE (std::isnan (processor->pattern.plEq[6][5][s].load()));
        EXPECT_EQ (processor->pattern.plEq[6][0][s].load(), (float) s);
    }
    processor->pattern.plEq[6][4][0].store (1.0f);
    processor->pattern.removeEqBellLocks (6, 1);
    EXPECT_TRUE (std::isnan (processor->pattern.plEq[6][4][0].load()));
    EXPECT_EQ (processor->pattern.plEq[6][2][0].load(), 40.0f);
}
