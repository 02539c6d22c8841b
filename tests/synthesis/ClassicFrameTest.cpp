#include "synthesis/ClassicFrame.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::setValue;

constexpr drum::Kind kNoisyKinds[] = { drum::kSnare, drum::kClap, drum::kClosedHat, drum::kOpenHat };

drum::Sound firstGeneration (drum::Kind kind)
{
    auto sound = kelvotest::defaultSound (kind, 1);
    setValue (sound, "grit", 0.0f);
    return sound;
}

TEST (ClassicFrame, CoreWidthOrAnActiveWideTextureMakesTheSoundStereo)
{
    struct Case
    {
        const char* name;
        float coreWidth, floor, crackle, width;
        int channels;
    };
    const Case cases[] = {
        { "plain", 0.0f, 0.0f, 0.0f, 0.0f, 1 },
        { "core width", 0.5f, 0.0f, 0.0f, 0.0f, 2 },
        { "wide floor", 0.0f, 0.6f, 0.0f, 0.8f, 2 },
        { "wide crackle", 0.0f, 0.0f, 40.0f, 0.8f, 2 },
        { "width without floor or crackle", 0.0f, 0.0f, 0.0f, 1.0f, 1 },
        { "floor without width", 0.0f, 0.6f, 0.0f, 0.0f, 1 },
    };
    for (const auto kind : kNoisyKinds)
    {
        for (const auto& c : cases)
        {
            auto sound = firstGeneration (kind);
            setValue (sound, "coreWidth", c.coreWidth);
            setValue (sound, "floor", c.floor);
            setValue (sound, "crackle", c.crackle);
            setValue (sound, "width", c.width);
            const auto buffer = drum::renderClassicNoisy (sound);
            EXPECT_EQ (buffer.getNumChannels(), c.channels) << kind << " " << c.name;
            EXPECT_GT (buffer.getNumSamples(), 0) << kind << " " << c.name;
            EXPECT_LE (buffer.getNumSamples(), 120000);
            EXPECT_FLOAT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.8912509f) << kind << " " << c.name;
        }
    }
}

TEST (ClassicFrame, SeedsRoundToWholeNumbersHalvesAwayFromZero)
{
    struct Case
    {
        float a, b;
        bool same;
    };
    const Case cases[] = {
        { 0.0f, 0.4f, true },     // both the defaults
        { -0.5f, -1.0f, true },   // -0.5 rounds to -1
        { 0.5f, 1.0f, true },
        { 0.0f, 0.5f, false },
        { 1.0f, 2.0f, false },
    };
    for (const auto kind : kNoisyKinds)
    {
        for (const auto& c : cases)
        {
            auto a = firstGeneration (kind), b = firstGeneration (kind);
            setValue (a, "seed", c.a);
            setValue (b, "seed", c.b);
            EXPECT_EQ (kelvotest::sameSamples (drum::renderClassicNoisy (a), drum::renderClassicNoisy (b)), c.same)
                << kind << ": " << c.a << " / " << c.b;
        }
    }
}

TEST (ClassicFrame, FullCoreWidthGivesTheRightChannelNoiseOfItsOwn)
{
    struct Case
    {
        float seed;
        uint32_t ownSeed;   // noise C's seed
    };
    for (const auto& c : { Case { 0.0f, 779u }, Case { 5.0f, drum::blocks::generatorSeed (5.0, 0x01E1715Du, 779u) } })
    {
        auto sound = firstGeneration (drum::kClap);
        setValue (sound, "coreWidth", 1.0f);
        setValue (sound, "seed", c.seed);
        drum::NoisyFrame frame (sound);
        ASSERT_TRUE (frame.stereo());
        drum::blocks::Random own (c.ownSeed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (frame.rightNoise (frame.noiseA.bipolar()), own.bipolar()) << c.seed << " " << i;
    }

    auto narrow = firstGeneration (drum::kClap);
    setValue (narrow, "coreWidth", 0.0f);
    EXPECT_FALSE (drum::NoisyFrame (narrow).stereo());
}
} // namespace
