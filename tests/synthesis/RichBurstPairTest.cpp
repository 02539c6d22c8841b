#include "synthesis/RichBurstPair.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (RichBurstPair, BothLanesGiveTheBitsOfTheirOwnEnvelope)
{
    // Right starts before and after the left ones, one burst to six, lingering and holding body curves,
    // a body that falls silent within the render, and a late body the walk picks up after its start.
    struct Case
    {
        float bursts, spacing, jitter, coreWidth, burstDec, noiseDecay, noiseShape, seed;
    };
    const Case cases[] = {
        { 4.0f, 10.0f, 0.5f, 1.0f, 2.0f, 100.0f, 0.5f, 1.0f },  { 6.0f, 25.0f, 1.0f, 1.0f, 10.0f, 2000.0f, 0.0f, 7.0f },
        { 1.0f, 3.0f, 0.0f, 0.6f, 0.5f, 5.0f, 1.0f, 3.0f },     { 3.0f, 3.0f, 1.0f, 1.0f, 0.5f, 20.0f, 1.0f, 11.0f },
        { 5.0f, 12.0f, 0.3f, 0.2f, 4.0f, 400.0f, 0.8f, 99.0f },
    };
    for (const auto& c : cases)
    {
        auto sound = kelvotest::defaultSound (drum::kClap, 3);
        kelvotest::setValue (sound, "bursts", c.bursts);
        kelvotest::setValue (sound, "spacing", c.spacing);
        kelvotest::setValue (sound, "jitter", c.jitter);
        kelvotest::setValue (sound, "coreWidth", c.coreWidth);
        kelvotest::setValue (sound, "burstDec", c.burstDec);
        kelvotest::setValue (sound, "noiseDecay", c.noiseDecay);
        kelvotest::setValue (sound, "noiseShape", c.noiseShape);
        kelvotest::setValue (sound, "burstVar", 1.0f);
        kelvotest::setValue (sound, "seed", c.seed);
        const drum::SoundValues values (sound);
        drum::blocks::Random timing (static_cast<uint32_t> (c.seed) + 5u);
        const auto schedule = drum::rich::BurstSchedule::build (values, timing);
        const drum::rich::NoiseSettings settings (values);

        drum::rich::BurstEnvelope left (schedule.left, schedule, settings), right (schedule.right, schedule, settings);
        drum::rich::BurstEnvelopePair both (schedule, settings);
        bool bodySounded = false;
        for (size_t n = 0; n < 120000; ++n)
        {
            const double t = static_cast<double> (n) / 48000.0;
            drum::rich::BurstEnvelope::Value pairLeft, pairRight;
            both.at (n, t, pairLeft, pairRight);
            const auto aloneLeft = left.at (n, t), aloneRight = right.at (n, t);
            ASSERT_TRUE (sameBits (pairLeft.value, aloneLeft.value) && sameBits (pairLeft.body, aloneLeft.body))
                << "left at " << n << ": " << pairLeft.value << " " << aloneLeft.value;
            ASSERT_TRUE (sameBits (pairRight.value, aloneRight.value) && sameBits (pairRight.body, aloneRight.body))
                << "right at " << n << ": " << pairRight.value << " " << aloneRight.value;
            bodySounded = bodySounded || aloneRight.body > 0.0;
        }
        EXPECT_TRUE (bodySounded);
    }
}
