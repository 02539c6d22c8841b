/*
 * Checks what drum::addTexture lays over a sound: a noise floor inside a time window, and crackles
 * that ring on past it. A known ramp or silence goes in, and subtracting it or reading the output
 * directly isolates the texture. An empty right vector stands for a mono sound, and addTexture may
 * fill it when the texture has width. The last test compares the result with samples made through
 * TextureAhead.
 */
#include "synthesis/Texture.h"
#include "synthesis/TextureAhead.h"

#include "support/TextureValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Texture = kelvotest::TextureValues;
using kelvotest::ramp;

TEST (Texture, WithoutFloorOrCrackleNothingChanges)
{
    Texture widthOnly;
    widthOnly.width = 1.0f;
    Texture negatives;
    // Negative amounts count as none, so with neither floor nor crackle even a width of 0.5 must
    // not create a right channel.
    negatives.floor = -1.0f;
    negatives.crackle = -5.0f;
    negatives.width = 0.5f;

    for (const auto& texture : { Texture(), widthOnly, negatives })
    {
        auto left = ramp (5000);
        std::vector<double> right;
        drum::addTexture (left, right, texture.data(), 48000.0, 7.0f, simd::activeInstructionSet());
        EXPECT_EQ (left, ramp (5000));
        EXPECT_TRUE (right.empty());
    }
}

TEST (Texture, FloorWithoutWidthStaysMono)
{
    Texture texture;
    texture.floor = 0.6f;
    auto left = ramp (30000);
    std::vector<double> right;
    drum::addTexture (left, right, texture.data(), 48000.0, 0.0f, simd::activeInstructionSet());
    // Without width both sides would be alike, so the sound is left mono instead of gaining a
    // copied channel.
    EXPECT_TRUE (right.empty());
    EXPECT_NE (left, ramp (30000));
}

TEST (Texture, WidthTurnsAMonoSoundStereo)
{
    Texture texture;
    texture.floor = 0.8f;
    texture.width = 1.0f;
    auto left = ramp (30000);
    std::vector<double> right;
    drum::addTexture (left, right, texture.data(), 48000.0, 3.0f, simd::activeInstructionSet());
    ASSERT_EQ (right.size(), left.size());

    // At full width the right texture is its own; the sound underneath is the same on both sides.
    const auto dry = ramp (30000);
    bool independent = false;
    for (size_t i = 0; i < dry.size(); ++i)
        independent = independent || std::abs ((left[i] - dry[i]) - (right[i] - dry[i])) > 1e-9;
    EXPECT_TRUE (independent);
}

TEST (Texture, ZeroWidthGivesBothChannelsTheLeftTexture)
{
    Texture texture;
    texture.floor = 0.8f;
    texture.crackle = 100.0f;
    texture.crackleLvl = 0.7f;
    auto left = ramp (20000);
    auto right = ramp (20000);
    // Flipping the right input makes the two dry channels differ, so equal additions cannot come
    // from copying the finished left channel across.
    for (auto& x : right)
        x = -x;
    const auto dryRight = right;
    drum::addTexture (left, right, texture.data(), 48000.0, 11.0f, simd::activeInstructionSet());

    const auto dryLeft = ramp (20000);
    // The tolerance covers the rounding from adding the texture to the ramp and subtracting the
    // ramp again.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (left[i] - dryLeft[i], right[i] - dryRight[i], 1e-15) << i;
}

TEST (Texture, FloorLivesInsideItsWindowAndFadesAtItsEdges)
{
    Texture texture;
    texture.floor = 1.0f;
    texture.floorLen = 30.0f; // 1440 samples
    // Silence as input means the output is the texture itself.
    std::vector<double> left (4000, 0.0), right;
    drum::addTexture (left, right, texture.data(), 48000.0, 5.0f, simd::activeInstructionSet());

    EXPECT_EQ (left[0], 0.0); // the fade-in starts from nothing
    double inside = 0.0;
    // Measured from 2 ms to 20 ms, after the fade-in and well before the window ends at sample
    // 1440.
    for (size_t i = 96; i < 960; ++i)
        inside = std::max (inside, std::abs (left[i]));
    EXPECT_GT (inside, 0.0);
    // The floor must be exactly zero from the window's end onwards, not merely quiet.
    for (size_t i = 1440; i < left.size(); ++i)
        ASSERT_EQ (left[i], 0.0) << i;

    // The floor's level follows its fade-in over the first 2 ms (96 samples).
    double early = 0.0;
    // Sample 19 is only a fifth of the way through the fade (19 / 96 is about 0.2), so staying
    // below half the later peak leaves room for the randomness of the noise.
    for (size_t i = 1; i < 20; ++i)
        early = std::max (early, std::abs (left[i]));
    EXPECT_LT (early, inside * 0.5);
}

TEST (Texture, CracklesDecayOnAfterTheWindow)
{
    Texture texture;
    texture.crackle = 150.0f;
    texture.crackleLvl = 1.0f;
    texture.floorLen = 200.0f; // 9600 samples
    texture.crackleDecay = 4.0f;
    std::vector<double> left (20000, 0.0), right;
    drum::addTexture (left, right, texture.data(), 48000.0, 21.0f, simd::activeInstructionSet());

    // A decay of 4 ms is 192 samples at 48000 Hz, so each sample is exp(-1/192), about 0.995, of
    // the one before.
    const double fall = std::exp (-1.0 / (4.0 * 0.001 * 48000.0));
    // Without this check a silent tail would pass the loop below, since zero times the factor is
    // still zero.
    ASSERT_NE (left[9600], 0.0);
    // Exact equality holds only if the tail is made by repeated multiplication with this very
    // factor and no new crackle starts after the window.
    for (size_t i = 9600; i < 9700; ++i)
        EXPECT_EQ (left[i + 1], left[i] * fall) << i;
}

TEST (Texture, DefaultCrackleDecayFallsByAboutATenthPerSample)
{
    Texture texture;
    texture.crackle = 150.0f;
    texture.crackleLvl = 1.0f;
    texture.floorLen = 30.0f;
    std::vector<double> left (3000, 0.0), right;
    drum::addTexture (left, right, texture.data(), 48000.0, 2.0f, simd::activeInstructionSet());
    // Sample 1440 is the first after the 30 ms window, and it must not be zero because the next
    // line divides by it.
    ASSERT_NE (left[1440], 0.0);
    // 9.6 samples are 0.2 ms at 48000 Hz. That time has no exact float value, hence a tolerance
    // here where the 4 ms test compares exactly.
    EXPECT_NEAR (left[1441] / left[1440], std::exp (-1.0 / 9.6), 1e-6); // about 0.901
}

TEST (Texture, SameSeedSameTexture)
{
    Texture texture;
    texture.floor = 0.5f;
    texture.crackle = 40.0f;
    texture.crackleLvl = 0.5f;
    texture.width = 0.5f;

    // Returns both channels, since the width of 0.5 fills the right one and a seed could go wrong
    // on one side only.
    const auto render = [&] (float seed)
    {
        auto left = ramp (20000);
        std::vector<double> right;
        drum::addTexture (left, right, texture.data(), 48000.0, seed, simd::activeInstructionSet());
        return std::make_pair (left, right);
    };

    EXPECT_EQ (render (8.0f), render (8.0f));
    // 0.4 rounds to 0, so it behaves as no seed, which still gives the same texture each time.
    EXPECT_EQ (render (0.0f), render (0.4f)); // both unseeded
    EXPECT_NE (render (8.0f), render (9.0f));
    EXPECT_NE (render (0.0f), render (1.0f));
}

TEST (Texture, SamplesMadeAheadAreWhatItAddsToSilenceBitForBit)
{
    // Crackles that die to rest quickly (at a zero or the smallest number) or ring past the buffer,
    // narrow and wide, with and without a floor, and a window longer than the buffer.
    struct Case
    {
        float floor, crackle, crackleDecay, width, floorLen;
    };
    // The last row's window of 2000 ms is 96000 samples, longer than the 60000-sample buffer, so
    // the floor is still sounding when the buffer ends.
    const Case cases[] = {
        { 0.0f, 150.0f, 0.1f, 0.0f, 30.0f }, { 0.0f, 150.0f, 0.2f, 1.0f, 60.0f },  { 0.5f, 40.0f, 4.0f, 0.7f, 200.0f },
        { 0.6f, 0.0f, 0.2f, 0.0f, 100.0f },  { 0.3f, 80.0f, 0.3f, 0.5f, 2000.0f },
    };
    for (const auto& c : cases)
    {
        Texture texture;
        texture.floor = c.floor;
        texture.crackle = c.crackle;
        texture.crackleLvl = 0.8f;
        texture.crackleDecay = c.crackleDecay;
        texture.width = c.width;
        texture.floorLen = c.floorLen;

        for (const bool stereo : { false, true })
        {
            std::vector<double> left (60000, 0.0), right (stereo ? 60000 : 0, 0.0);
            drum::addTexture (left, right, texture.data(), 48000.0, 5.0f, simd::activeInstructionSet());
            std::vector<double> aheadLeft, aheadRight;
            // The object fills the two vectors handed to it, so they have to outlive it; samples
            // appear there once makeUpTo is called.
            drum::TextureAhead ahead (aheadLeft, aheadRight, left.size(), texture.data(), 5.0f,
                                      simd::activeInstructionSet());
            ASSERT_TRUE (ahead.active());
            ahead.makeUpTo (left.size());
            ASSERT_EQ (aheadLeft.size(), left.size());
            // Comparing bytes is stricter than comparing doubles: it also tells 0.0 from -0.0.
            EXPECT_EQ (0, std::memcmp (aheadLeft.data(), left.data(), sizeof (double) * left.size())) << c.crackleDecay;
            // A wide texture fills its right side even when the sound started mono, in which case
            // addTexture must have grown the right channel to the same length.
            if (! aheadRight.empty())
            {
                ASSERT_EQ (right.size(), aheadRight.size());
                EXPECT_EQ (0, std::memcmp (aheadRight.data(), right.data(), sizeof (double) * right.size()))
                    << c.crackleDecay;
            }
            else if (stereo)
            {
                EXPECT_EQ (0, std::memcmp (aheadLeft.data(), right.data(), sizeof (double) * right.size()))
                    << "a narrow texture lays its left on both";
            }
        }
    }
}
} // namespace
