/*
 * Checks how one repeat value between 0 and 1 turns into a note division, a capture length, a
 * segment in samples and a gain. Below 0.15 there are three fixed divisions, and from there the
 * denominator climbs from 16 to 128. The first test pins chosen values, the second sweeps the
 * climbing part, and the third tries extreme tempos.
 */
#include <gtest/gtest.h>
#include "processor/LooperDivision.h"

TEST (LooperDivision, RepeatValuesPickDivisionCaptureSegmentAndGain)
{
    // Segments at 120 BPM and 48 kHz: 24,000 samples per beat.
    constexpr double kSamplesPerBeat = 24000.0;
    struct Case
    {
        float repeat;
        int denominator;
        double captureBeats;
        int64_t segment;
        float gain;
    };
    // The capture is 4 beats over the denominator: 1/17 gives 96,000 / 17 = 5,647.06 samples, cut
    // to 5,647. From 1/16 on the gain is the fourth root of 16 over the denominator, so 1/64 gives
    // 0.7071.
    const Case cases[] = {
        { -0.3f, 2, 2.0, 48000, 1.0f }, // below the range: as 0
        { 0.0f, 2, 2.0, 48000, 1.0f },
        { 0.0499f, 2, 2.0, 48000, 1.0f },
        { 0.05f, 4, 1.0, 24000, 1.0f },
        { 0.07f, 4, 1.0, 24000, 1.0f },
        { 0.1f, 8, 0.5, 12000, 1.0f },
        { 0.15f, 16, 0.25, 6000, 1.0f },
        { 0.1613f, 17, 4.0 / 17.0, 5647, 0.98495812f },
        { 0.2741f, 32, 0.125, 3000, 0.84089642f },
        { 0.5148f, 64, 0.0625, 1500, 0.70710678f },
        { 0.9962f, 128, 0.03125, 750, 0.59460356f },
        { 1.0f, 128, 0.03125, 750, 0.59460356f },
        { 7.0f, 128, 0.03125, 750, 0.59460356f }, // above the range: as 1
    };
    for (const auto& c : cases)
    {
        const auto d = LooperDivision::of (c.repeat);
        EXPECT_EQ (d.denominator, c.denominator) << c.repeat;
        EXPECT_DOUBLE_EQ (d.captureBeats, c.captureBeats) << c.repeat;
        EXPECT_EQ (d.segmentSamples (kSamplesPerBeat), c.segment) << c.repeat;
        EXPECT_NEAR (d.gainTarget, c.gain, 1.0e-6f) << c.repeat;
    }
}

TEST (LooperDivision, EveryDenominatorFromSixteenToOneHundredTwentyEightIsReached)
{
    int expected = 16;
    for (int i = 0; i <= 20000; ++i)
    {
        const float repeat = 0.15f + 0.85f * (float) i / 20000.0f;
        const int d = LooperDivision::of (repeat).denominator;
        // Neighbouring values may stay on a denominator or move up by one; a skip or a step back
        // fails at once.
        ASSERT_TRUE (d == expected || d == expected + 1) << repeat << " gives 1/" << d << " after 1/" << expected;
        expected = d;
    }
    EXPECT_EQ (expected, 128);
}

TEST (LooperDivision, SegmentsStayInsideTheIntegerRangeAtAbsurdTempos)
{
    const auto half = LooperDivision::of (0.0f);
    // A double beyond the 64-bit range has no defined conversion to an integer, so the length must
    // be limited first. A wrapped result would show as negative.
    EXPECT_GT (half.segmentSamples (1.0e300), 0);
    EXPECT_EQ (half.segmentSamples (0.0), 0);
}
