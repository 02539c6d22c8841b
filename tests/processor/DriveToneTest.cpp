#include <gtest/gtest.h>
#include "processor/DriveTone.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
// Steady gain in dB of the filter before the shaper for one tone setting.
double preGainDb (float tone, double hz)
{
    DriveTone dt;
    dt.prepare (kTestRate);
    dt.setTone (tone);
    const int total = 48000, measured = 24000;
    auto x = sine (hz, total);
    const auto in = x;
    dt.processPre (x.data(), nullptr, total);
    return decibels (rms (x.data() + total - measured, measured) / rms (in.data() + total - measured, measured));
}
} // namespace

TEST (DriveTone, TonePlacesItsFilterCornerAlongItsSweep)
{
    struct Case
    {
        float tone;
        double cornerHz;
        bool highPass;
    };
    const Case cases[] = {
        { 1.0f, 600.0, true }, // brightest: high-pass at 600 Hz
        { 0.5f, 20.0 * std::sqrt (30.0), true },
        { -1.0f, 1500.0, false }, // darkest: low-pass at 1,500 Hz
        { -0.5f, 20000.0 * std::sqrt (0.075), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (preGainDb (c.tone, c.cornerHz), -3.01, 0.03) << c.tone;
        const double passHz = c.highPass ? c.cornerHz * 4.0 : c.cornerHz / 4.0;
        const double stopHz = c.highPass ? c.cornerHz / 4.0 : c.cornerHz * 4.0;
        EXPECT_NEAR (preGainDb (c.tone, passHz), 0.0, 0.3) << c.tone;
        EXPECT_LT (preGainDb (c.tone, stopHz), -20.0) << c.tone;
    }
}

TEST (DriveTone, NeutralToneLeavesTheSignalUntouched)
{
    for (float tone : { 0.0f, 0.001f, -0.001f })
    {
        DriveTone dt;
        dt.prepare (kTestRate);
        dt.setTone (0.8f); // a coloured tone before, so that neutral has something to bypass
        auto warm = noise (1000);
        dt.processPre (warm.data(), nullptr, 1000);

        dt.setTone (tone);
        const auto input = noise (2000, 0.5f, 5);
        auto left = input, right = input;
        dt.processPre (left.data(), right.data(), 2000);
        dt.processPost (left.data(), right.data(), 2000, 1.0f);
        EXPECT_EQ (left, input) << tone;
        EXPECT_EQ (right, input) << tone;
    }
}

TEST (DriveTone, PostFilterIsBlendedInByTheWetAmount)
{
    // A 100 Hz sine against the bright tone's 600 Hz high-pass: fully wet removes most of it, half
    // wet keeps about half.
    struct Case
    {
        float wet;
        double minDb, maxDb;
    };
    for (const Case& c : { Case { 0.0f, 0.0, 0.0 }, Case { 1.0f, -40.0, -25.0 }, Case { 0.5f, -6.6, -5.4 } })
    {
        DriveTone dt;
        dt.prepare (kTestRate);
        dt.setTone (1.0f);
        auto x = sine (100.0, 48000);
        const auto in = x;
        dt.processPost (x.data(), nullptr, 48000, c.wet);
        const double db = decibels (rms (x.data() + 24000, 24000) / rms (in.data() + 24000, 24000));
        EXPECT_GE (db, c.minDb) << c.wet;
        EXPECT_LE (db, c.maxDb) << c.wet;
    }
}

TEST (DriveTone, EachStereoChannelIsFilteredAsIfItRanAlone)
{
    // Both channels share one loop: each must come out as a mono run of it alone gives, before
    // and after the shaper, for the bright and the dark filter.
    for (const float tone : { 0.7f, -0.6f })
    {
        DriveTone stereo, leftAlone, rightAlone;
        for (DriveTone* dt : { &stereo, &leftAlone, &rightAlone })
        {
            dt->prepare (kTestRate);
            dt->setTone (tone);
        }
        auto left = noise (3000, 0.5f, 11), right = noise (3000, 0.5f, 12);
        auto monoLeft = left, monoRight = right;
        stereo.processPre (left.data(), right.data(), 3000);
        stereo.processPost (left.data(), right.data(), 3000, 0.6f);
        leftAlone.processPre (monoLeft.data(), nullptr, 3000);
        leftAlone.processPost (monoLeft.data(), nullptr, 3000, 0.6f);
        rightAlone.processPre (monoRight.data(), nullptr, 3000);
        rightAlone.processPost (monoRight.data(), nullptr, 3000, 0.6f);
        EXPECT_EQ (left, monoLeft) << tone;
        EXPECT_EQ (right, monoRight) << tone;
        EXPECT_NE (left, noise (3000, 0.5f, 11)) << tone;
    }
}
