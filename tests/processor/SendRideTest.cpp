/*
 * Checks that the three send gains glide in equal steps and land exactly on their targets after 32
 * calls to advance.
 */
#include <gtest/gtest.h>
#include "processor/SendRide.h"

TEST (SendRide, GainChangeCompletesInThirtyTwoSamples)
{
    struct Case
    {
        float dry, delay, reverb;
    };
    for (const Case& c : { Case { 0.70710677f, 1.0f, 0.5f }, Case { 0.0f, 0.5f, 0.25f }, Case { 1.0f, 0.1f, 0.3f } })
    {
        SendRide ride;
        ride.setTargets (c.dry, c.delay, c.reverb);
        for (int i = 0; i < 31; ++i)
            ride.advance();
        // The dry gain starts at 1, so a target of 1 is already met and cannot differ before the
        // end.
        if (c.dry != 1.0f)
            EXPECT_NE (ride.dryGain, c.dry);
        EXPECT_NE (ride.delayGain, c.delay);
        EXPECT_NE (ride.reverbGain, c.reverb);

        ride.advance();
        // Exact equality means that no rounding error from the added steps may remain.
        EXPECT_EQ (ride.dryGain, c.dry);
        EXPECT_EQ (ride.delayGain, c.delay);
        EXPECT_EQ (ride.reverbGain, c.reverb);
        EXPECT_EQ (ride.delayStep, 0.0f);
    }
}

TEST (SendRide, NewTargetMidGlideRestartsFromTheNewDifference)
{
    SendRide ride;
    ride.setTargets (0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        ride.advance();
    const float halfway = ride.dryGain;
    EXPECT_NEAR (halfway, 1.0f - 10.0f / 32.0f, 1.0e-6f);

    ride.setTargets (1.0f, 0.0f, 0.0f);
    ride.advance();
    // From 0.6875, one step of 0.3125 / 32 gives about 0.69777; the full 32 steps start over.
    EXPECT_NEAR (ride.dryGain, halfway + (1.0f - halfway) / 32.0f, 1.0e-6f);
    for (int i = 0; i < 31; ++i)
        ride.advance();
    EXPECT_EQ (ride.dryGain, 1.0f);
}
