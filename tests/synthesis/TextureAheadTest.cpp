#include "synthesis/TextureAhead.h"

#include "synthesis/Texture.h"

#include "support/TextureValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using Texture = kelvotest::TextureValues;
using kelvotest::ramp;

TEST (TextureAhead, LaysWhatTheTextureAddsAndItsRingingBoundsWhatIsNotMadeYet)
{
    // Crackles that ring long or short past windows short and long, floors alone, wide and narrow
    // textures, sounds mono and stereo; the ringing bound taken at the window's end and later, over many
    // seeds, the texture laid over a sound shorter than its length after part of it is made.
    struct Case
    {
        float floor, crackle, crackleDecay, width, floorLen;
    };
    const Case cases[] = {
        { 0.0f, 150.0f, 0.1f, 0.0f, 30.0f }, { 0.0f, 150.0f, 4.0f, 1.0f, 60.0f },  { 0.5f, 40.0f, 4.0f, 0.7f, 200.0f },
        { 0.6f, 0.0f, 0.2f, 0.0f, 100.0f },  { 0.3f, 80.0f, 0.3f, 0.5f, 2000.0f }, { 0.0f, 0.0f, 0.2f, 1.0f, 100.0f },
        { 0.0f, 150.0f, 4.0f, 0.5f, 30.0f }, { 0.0f, 150.0f, 4.0f, 0.3f, 45.0f },
    };
    constexpr size_t kLength = 60000, kSound = 41000;
    for (const auto& c : cases)
    {
        Texture texture;
        texture.crackleLvl = 0.8f;
        texture.floor = c.floor;
        texture.crackle = c.crackle;
        texture.crackleDecay = c.crackleDecay;
        texture.width = c.width;
        texture.floorLen = c.floorLen;

        std::vector<double> left, right;
        for (uint32_t seed = 1; seed <= 24; ++seed)
            for (const size_t past : { 0, 700, 9000 })
            {
                // Past what is made, no sample exceeds the ringing bound on either channel.
                drum::TextureAhead ahead (left, right, kLength, texture.data(), static_cast<float> (seed),
                                          simd::activeInstructionSet());
                EXPECT_EQ (ahead.active(), c.floor > 0.0f || c.crackle > 0.0f);
                ahead.makeUpTo (ahead.made() + past);
                const size_t from = ahead.made();
                const double ringing = ahead.ringingBound();
                ahead.makeUpTo (kLength);
                ASSERT_EQ (left.size(), kLength);
                double largest = 0.0;
                for (size_t n = from; n < kLength; ++n)
                    largest = std::max ({ largest, std::abs (left[n]), right.empty() ? 0.0 : std::abs (right[n]) });
                ASSERT_GE (ringing, largest) << c.crackleDecay << " seed " << seed << " from " << from;
            }

        for (const bool stereo : { false, true })
        {
            auto wholeLeft = ramp (kSound), wholeRight = stereo ? ramp (kSound) : std::vector<double>();
            drum::addTexture (wholeLeft, wholeRight, texture.data(), 48000.0, 5.0f, simd::activeInstructionSet());
            auto laidLeft = ramp (kSound), laidRight = stereo ? ramp (kSound) : std::vector<double>();
            drum::TextureAhead laid (left, right, kLength, texture.data(), 5.0f, simd::activeInstructionSet());
            laid.makeUpTo (1234);
            laid.lay (laidLeft, laidRight);
            ASSERT_EQ (laidRight.size(), wholeRight.size()) << c.width;
            EXPECT_EQ (0, std::memcmp (laidLeft.data(), wholeLeft.data(), sizeof (double) * kSound)) << c.crackleDecay;
            if (! wholeRight.empty())
                EXPECT_EQ (0, std::memcmp (laidRight.data(), wholeRight.data(), sizeof (double) * wholeRight.size()))
                    << c.crackleDecay;
        }
    }
}
