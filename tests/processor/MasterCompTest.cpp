/*
 * Checks the master compressor's settled level, its bypass, its peak hold and its meter by running
 * synthetic signals through it in blocks. Each test prepares its own compressor and then feeds it
 * in sequence, since the detector, the amount's ramp and the meter carry over from one run to the
 * next.
 */
#include <gtest/gtest.h>
#include "processor/MasterComp.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
void run (MasterComp& comp, std::vector<float>& left, std::vector<float>* right, float amount)
{
    inBlocks (left, right, kTestBlock, [&] (float* l, float* r, int n) { comp.process (l, r, n, amount); });
}

// Starting at an index leaves the settling time out of the measurement.
float peak (const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

TEST (MasterComp, FullScaleSineSettlesAtThresholdRatioAndMakeUp)
{
    // A 0 dB peak against threshold -30 a dB at 4:1, then the make-up for a.
    struct Case
    {
        float amount;
        double db;
    };
    // At amount 1 the peak is 30 dB over the threshold and 4:1 leaves 7.5 of that, giving -22.5 dB
    // before 9.5 dB of make-up.
    const Case cases[] = {
        { 1.0f, -22.5 + 9.5 },
        { 0.75f, -16.875 + 6.55 },
        { 0.5f, -11.25 + 3.4 },
        { 0.25f, -5.625 + 0.7 },
    };
    for (const auto& c : cases)
    {
        MasterComp comp;
        comp.prepare (kTestRate);
        auto left = sine (1000.0, 96000), right = left;
        run (comp, left, &right, c.amount);
        EXPECT_NEAR (decibels (peak (left, 72000)), c.db, 0.01) << c.amount;
        EXPECT_NEAR (decibels (peak (right, 72000)), c.db, 0.01) << c.amount;
        // The meter shows the reduction without the make-up: 13 + 9.5 = 22.5 dB at amount 1.
        EXPECT_NEAR (comp.getDisplayReduction(), -c.db + MasterComp::makeupDb (c.amount), 0.05) << c.amount;
    }
}

TEST (MasterComp, MinimalAmountSettlesIntoBypassAndLeavesAudioUntouched)
{
    for (float amount : { 0.0005f, 0.0f, -1.0f })
    {
        MasterComp comp;
        comp.prepare (kTestRate);
        auto loud = sine (1000.0, 24000);
        // Full compression first gives the bypass a working detector and a non-zero meter to leave
        // behind.
        run (comp, loud, nullptr, 1.0f);
        auto ramp = sine (1000.0, 2400);
        run (comp, ramp, nullptr, amount); // 50 ms: the amount's 30 ms ramp is over

        const auto input = noise (4800, 0.9f);
        auto out = input;
        run (comp, out, nullptr, amount);
        EXPECT_EQ (out, input) << amount;
        EXPECT_EQ (comp.getDisplayReduction(), 0.0f) << amount;
    }
}

TEST (MasterComp, PeakIsHeldForTenMillisecondsBeforeTheDetectorFalls)
{
    MasterComp comp;
    comp.prepare (kTestRate);
    std::vector<float> x (48000, 1.0f);
    // The quiet part lies at -60 dB, well under the threshold, but is not zero, so the gain can
    // still be found by division.
    x.resize (48000 + 2000, 0.001f);
    const auto in = x;
    run (comp, x, nullptr, 1.0f);

    const float settledGain = x[47999] / in[47999];
    // 480 samples are the ten milliseconds of hold. By sample 700 the gain must have begun to
    // recover.
    for (int i = 48000; i < 48000 + 480; ++i)
        ASSERT_EQ (x[(size_t) i] / in[(size_t) i], settledGain) << i;
    EXPECT_GT (decibels (x[48000 + 700] / in[48000 + 700] / settledGain), 0.5);
}

TEST (MasterComp, ResetEmptiesTheMeterAsWellAsTheDetector)
{
    MasterComp comp;
    comp.prepare (kTestRate);
    auto loud = sine (1000.0, 48000);
    run (comp, loud, nullptr, 1.0f);
    ASSERT_GT (comp.getDisplayReduction(), 20.0f);

    comp.reset();
    EXPECT_EQ (comp.getDisplayReduction(), 0.0f);
    // A quiet block after the reset reads no reduction: nothing carried over from before.
    std::vector<float> quiet (kTestBlock, 0.001f);
    run (comp, quiet, nullptr, 1.0f);
    EXPECT_LT (comp.getDisplayReduction(), 0.01f);
}
