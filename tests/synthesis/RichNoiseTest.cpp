/*
 * Checks burst timing, the burst envelope and the noise chain's tail against values worked out by
 * hand. BurstSchedule::build turns a sound's values and a random stream into start times in
 * seconds for each channel and a level for each burst, the last burst being the body. A
 * BurstEnvelope turns one channel's starts into a value per sample and the body's share of it, and
 * a NoiseChain shapes noise with such a pair. Small helpers build the clap and its schedule, so a
 * test changes only the setting it is about.
 */
#include "synthesis/RichNoise.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kelvotest::setValue;

// Bursts come 10 ms apart, and with rise and variation at 0 they all have the same level until a
// test sets those itself.
drum::Sound richClap (float bursts, float jitter, float coreWidth)
{
    auto sound = kelvotest::defaultSound (drum::kClap, 3);
    setValue (sound, "bursts", bursts);
    setValue (sound, "spacing", 10.0f);
    setValue (sound, "jitter", jitter);
    setValue (sound, "coreWidth", coreWidth);
    setValue (sound, "burstRise", 0.0f);
    setValue (sound, "burstVar", 0.0f);
    return sound;
}

// The generator is made anew on each call, so the same seed gives the same draws, and two
// schedules differ only through the settings changed between them.
drum::rich::BurstSchedule schedule (const drum::Sound& sound, uint32_t timingSeed = 2003u)
{
    drum::SoundValues values (sound);
    drum::blocks::Random timing (timingSeed, simd::activeInstructionSet());
    return drum::rich::BurstSchedule::build (values, timing);
}

TEST (RichBursts, CountRoundsHalvesAwayAndStaysWithinOneToSix)
{
    // 1.4 goes down to 1, 1.5 up to 2 and 3.5 up to 4, while 0 and 8 end at the limits of 1 and 6.
    const struct
    {
        float bursts;
        int count;
    } cases[] = { { 1.0f, 1 }, { 1.4f, 1 }, { 1.5f, 2 }, { 3.5f, 4 }, { 6.0f, 6 }, { 0.0f, 1 }, { 8.0f, 6 } };
    for (const auto& c : cases)
    {
        const auto s = schedule (richClap (c.bursts, 0.5f, 0.0f));
        EXPECT_EQ (s.count, c.count) << c.bursts;
        EXPECT_EQ (s.left[0], 0.0);
        EXPECT_EQ (s.levels[static_cast<size_t> (s.count - 1)], 1.0) << "the body burst keeps full level";
    }
}

TEST (RichBursts, JitterSpreadsEachGapAroundTheSpacing)
{
    const auto exact = schedule (richClap (6.0f, 0.0f, 0.0f));
    for (size_t k = 1; k < 6; ++k)
        EXPECT_NEAR (exact.left[k] - exact.left[k - 1], 0.010, 1e-12) << k;

    // At full jitter a gap may stray by half the spacing either way, so 10 ms becomes 5 to 15 ms.
    // Gaps are differences of added-up starts, hence the small allowance for rounding.
    for (uint32_t seed = 1; seed < 40; ++seed)
    {
        const auto loose = schedule (richClap (6.0f, 1.0f, 0.0f), seed);
        for (size_t k = 1; k < 6; ++k)
        {
            const double gap = loose.left[k] - loose.left[k - 1];
            EXPECT_GE (gap, 0.005 - 1e-12);
            EXPECT_LT (gap, 0.015 + 1e-12);
        }
    }
}

TEST (RichBursts, RightScheduleMovesEveryStartByUpToOnePointTwoMillisecondsOfCoreWidth)
{
    for (uint32_t seed = 1; seed < 20; ++seed)
    {
        const auto narrow = schedule (richClap (4.0f, 0.3f, 0.0f), seed);
        EXPECT_EQ (narrow.right, narrow.left);

        const auto wide = schedule (richClap (4.0f, 0.3f, 1.0f), seed);
        // The same seed must give the same left starts at any width, so the shifts for the right
        // side may not disturb the left timing.
        EXPECT_EQ (wide.left, narrow.left);
        bool moved = false;
        for (size_t k = 0; k < 4; ++k)
        {
            // The first left burst starts at 0, so a shift to an earlier time has to be held at 0.
            EXPECT_GE (wide.right[k], 0.0);
            EXPECT_LE (std::abs (wide.right[k] - wide.left[k]), 0.0012 + 1e-12);
            moved = moved || wide.right[k] != wide.left[k];
        }
        // A right side that merely copied the left would pass the limits above, so at least one
        // start must differ.
        EXPECT_TRUE (moved);
    }
}

TEST (RichBursts, EarlyBurstsRiseTowardsTheBody)
{
    auto sound = richClap (4.0f, 0.0f, 0.0f);
    setValue (sound, "burstRise", 12.0f);
    const auto even = schedule (sound);
    // The rise of 12 dB is spread evenly over the three steps between four bursts, 4 dB each:
    // burst 1 lies two steps before the body, at -8 dB.
    const double expectedDb[] = { -12.0, -8.0, -4.0, 0.0 };
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (20.0 * std::log10 (even.levels[k]), expectedDb[k], 1e-9) << k;

    setValue (sound, "burstVar", 1.0f);
    const auto varied = schedule (sound);
    for (size_t k = 0; k < 3; ++k)
    {
        const double db = 20.0 * std::log10 (varied.levels[k]);
        EXPECT_NE (db, expectedDb[k]);
        // Full variation may move an early burst by up to 6 dB from its place on the rise; the
        // body is left out and keeps a level of exactly 1.
        EXPECT_LE (std::abs (db - expectedDb[k]), 6.0);
    }
    EXPECT_EQ (varied.levels[3], 1.0);
}

TEST (RichBursts, EnvelopeIsTheEarlyBurstsPlusTheShapedBody)
{
    auto sound = richClap (3.0f, 0.0f, 0.0f);
    setValue (sound, "burstDec", 1.0f);
    setValue (sound, "noiseDecay", 100.0f);
    setValue (sound, "noiseShape", 0.5f);
    const auto s = schedule (sound);
    const drum::SoundValues values (sound);
    const drum::rich::NoiseSettings settings (values);

    drum::rich::BurstEnvelope envelope (s.left, s, settings);
    EXPECT_EQ (envelope.at (0, 0.0).value, 0.0) << "each burst ramps in from 0";
    // Sample 10 is 0.208 ms in, just past the ramp. A decay of 1 ms is 48 samples, so the value is
    // exp (-10 / 48), about 0.812. The body is the third burst and starts only at 20 ms, so its
    // share is still exactly 0.
    const auto early = envelope.at (10, 10 / 48000.0);
    EXPECT_NEAR (early.value, std::exp (-10 / 48.0), 1e-12) << "full ramp after 0.2 ms, decaying with 1 ms";
    EXPECT_EQ (early.body, 0.0);

    // 100 ms after the body starts it is 60 dB down whatever the shape; by then the bursts are gone.
    const size_t late = 960 + 4800;
    // The body starts at 20 ms, sample 960, and its decay of 100 ms is 4800 samples more, which
    // makes 5760. The values in between are dropped; the envelope is just walked there sample by
    // sample, as a render would do it.
    for (size_t n = 11; n < late; ++n)
        envelope.at (n, static_cast<double> (n) / 48000.0);
    const auto atDecay = envelope.at (late, static_cast<double> (late) / 48000.0);
    EXPECT_NEAR (atDecay.body, std::exp (-6.91), 1e-9);
    // The last early burst started at 10 ms, 110 of its time constants ago, so what remains of it
    // is near exp (-110), far below the tolerance.
    EXPECT_NEAR (atDecay.value, atDecay.body, 1e-30);
}

TEST (RichNoiseChain, TailIsOnBelowNineteenThousandNineHundredNinetyNineHertz)
{
    // The limit itself counts as off: 19999 Hz leaves the tail out and 19998 Hz brings it in.
    const struct
    {
        float tailTone;
        bool on;
    } cases[] = { { 20000.0f, false }, { 19999.0f, false }, { 19998.0f, true }, { 3000.0f, true } };
    for (const auto& c : cases)
    {
        auto sound = kelvotest::defaultSound (drum::kSnare, 3);
        setValue (sound, "tailTone", c.tailTone);
        const drum::SoundValues values (sound);
        const drum::rich::NoiseSettings settings (values);
        const auto chain = drum::rich::NoiseChain::make (values, settings);
        EXPECT_EQ (settings.tailOn, c.on) << c.tailTone;
        // With the tail off, the first tail filter must have the b0 of 1 and a1 of 0 of a filter
        // that passes its input through; with it on, at least one of them must differ.
        EXPECT_EQ (chain.tail1.b0 == 1.0 && chain.tail1.a1 == 0.0, ! c.on) << c.tailTone;
    }
}

TEST (RichNoiseChain, WithTheTailOnTheBodyIsHeardOnlyThroughTheTailFilters)
{
    // The same noise through two chains: with the body's share 0 the tail does nothing; with the whole
    // envelope given to the body only the darker tail path sounds.
    auto sound = kelvotest::defaultSound (drum::kSnare, 3);
    setValue (sound, "tailTone", 500.0f);
    setValue (sound, "tailLevel", 1.0f);
    setValue (sound, "tailSwell", 0.0f);
    setValue (sound, "attack", 0.0f);
    setValue (sound, "noise", 1.0f);
    for (int k = 1; k <= 4; ++k)
        setValue (sound, ("p" + std::to_string (k) + "Gain").c_str(), 0.0f);
    const drum::SoundValues values (sound);
    const drum::rich::NoiseSettings settings (values);
    auto bright = drum::rich::NoiseChain::make (values, settings);
    // A copy taken before any step, so both chains start from the same filter states.
    auto dark = bright;

    drum::blocks::Random noise (9u, simd::activeInstructionSet());
    double brightChange = 0.0, darkChange = 0.0, previousBright = 0.0, previousDark = 0.0;
    for (int n = 0; n < 4800; ++n)
    {
        const double x = noise.bipolar();
        // The two calls differ only in the fourth argument, the body's share of an envelope of 1.
        // With 0 everything takes the bright path; with 1 nothing is left for it and all goes
        // through the tail.
        const double b = bright.step (settings, x, 1.0, 0.0, 0.05, 1.0, 1.0, 0.0, 0.0, 0.0);
        const double d = dark.step (settings, x, 1.0, 1.0, 0.05, 1.0, 1.0, 0.0, 0.0, 0.0);
        // The summed change from sample to sample measures brightness: a low-pass at 500 Hz
        // smooths the noise, so its output moves much less at each step.
        brightChange += std::abs (b - previousBright);
        darkChange += std::abs (d - previousDark);
        previousBright = b;
        previousDark = d;
    }
    EXPECT_GT (brightChange, 5.0 * darkChange) << "the tail low-passes smooth the body";
    // A silent tail would satisfy the comparison above, so the dark path must also give some
    // sound.
    EXPECT_GT (darkChange, 0.0);
}
} // namespace
