/*
 * Holds the two-lane burst envelope to the single-channel one, bit for bit, over five clap
 * schedules. forEachSchedule builds each schedule with its noise settings and hands both to a
 * check, which makes one BurstEnvelope from the left starts, one from the right starts and a
 * BurstEnvelopePair from the whole schedule. All three then go through the same 120000 samples,
 * 2.5 s at 48 kHz, in rising order from sample 0. One test asks the pair for single samples, the
 * other for blocks of uneven length.
 */
#include "synthesis/RichBurstPair.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
// Stricter than ==, since it compares the stored bytes: 0.0 and -0.0 count as different, and a NaN
// matches a NaN with the same bits.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// Right starts before and after the left ones, one burst to six, lingering and holding body curves,
// a body that falls silent within the render, and a late body the walk picks up after its start.
void forEachSchedule (
    const std::function<void (const drum::rich::BurstSchedule&, const drum::rich::NoiseSettings&)>& check)
{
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
        // With full variation the early bursts get levels of their own from the timing draws, so a
        // lane that used another burst's level would show.
        kelvotest::setValue (sound, "burstVar", 1.0f);
        kelvotest::setValue (sound, "seed", c.seed);
        const drum::SoundValues values (sound);
        // The generator starts afresh for each case from a fixed seed, so a failing case repeats
        // exactly; seed 99 starts it at 104.
        drum::blocks::Random timing (static_cast<uint32_t> (c.seed) + 5u, simd::activeInstructionSet());
        const auto schedule = drum::rich::BurstSchedule::build (values, timing);
        const drum::rich::NoiseSettings settings (values);
        // The checks assert inside a lambda that knows nothing of the case, so the trace adds the
        // burst count and seed to their messages.
        SCOPED_TRACE (testing::Message() << "bursts " << c.bursts << ", seed " << c.seed);
        check (schedule, settings);
    }
}
} // namespace

TEST (RichBurstPair, BothLanesGiveTheBitsOfTheirOwnEnvelope)
{
    forEachSchedule (
        [] (const drum::rich::BurstSchedule& schedule, const drum::rich::NoiseSettings& settings)
        {
            drum::rich::BurstEnvelope left (schedule.left, schedule, settings),
                right (schedule.right, schedule, settings);
            drum::rich::BurstEnvelopePair both (schedule, settings);
            bool bodySounded = false;
            for (size_t n = 0; n < 120000; ++n)
            {
                const double t = static_cast<double> (n) / 48000.0;
                drum::rich::BurstEnvelope::Value pairLeft, pairRight;
                both.at (n, t, pairLeft, pairRight);
                const auto aloneLeft = left.at (n, t), aloneRight = right.at (n, t);
                // A failed ASSERT returns from this lambda only, so the remaining schedules are
                // still checked.
                ASSERT_TRUE (sameBits (pairLeft.value, aloneLeft.value) && sameBits (pairLeft.body, aloneLeft.body))
                    << "left at " << n << ": " << pairLeft.value << " " << aloneLeft.value;
                ASSERT_TRUE (sameBits (pairRight.value, aloneRight.value) && sameBits (pairRight.body, aloneRight.body))
                    << "right at " << n << ": " << pairRight.value << " " << aloneRight.value;
                // Two silent envelopes would agree without proving anything, so the test also asks
                // that the body was heard at some sample.
                bodySounded = bodySounded || aloneRight.body > 0.0;
            }
            EXPECT_TRUE (bodySounded);
        });
}

TEST (RichBurstPair, BlocksGiveTheBitsOfEachChannelAlone)
{
    // Blocks of the renderer's length and of odd ones, so that bursts start, finish ramping in and
    // meet their anchors at every place within a block.
    const size_t lengths[] = { 240, 1, 7, 33, 100, 240, 2, 31 };
    forEachSchedule (
        [&] (const drum::rich::BurstSchedule& schedule, const drum::rich::NoiseSettings& settings)
        {
            drum::rich::BurstEnvelope left (schedule.left, schedule, settings),
                right (schedule.right, schedule, settings);
            drum::rich::BurstEnvelopePair both (schedule, settings);
            std::vector<double> t;
            std::vector<drum::rich::BurstEnvelope::Value> pairLeft, pairRight;
            bool burstsSounded = false;
            size_t first = 0;
            for (size_t b = 0; first < 120000; ++b)
            {
                // The eight lengths repeat, 654 samples a round, and the last block is cut to fit:
                // 183 rounds leave 318 samples, taken as 240, 1, 7, 33 and a final 37 in place of
                // 100.
                const size_t count = std::min (lengths[b % std::size (lengths)], 120000 - first);
                t.resize (count);
                // Assigning fresh values clears what the block before left here, so a slot that
                // block() failed to write cannot pass on old results.
                pairLeft.assign (count, {});
                pairRight.assign (count, {});
                for (size_t i = 0; i < count; ++i)
                    t[i] = static_cast<double> (first + i) / 48000.0;
                both.block (first, count, t.data(), pairLeft.data(), pairRight.data());
                for (size_t i = 0; i < count; ++i)
                {
                    const size_t n = first + i;
                    // The lone envelopes advance one sample at a time through the same indices,
                    // whatever the block length, so any slip of the pair at a block edge shows in
                    // the next comparison.
                    const auto aloneLeft = left.at (n, t[i]), aloneRight = right.at (n, t[i]);
                    ASSERT_TRUE (sameBits (pairLeft[i].value, aloneLeft.value) &&
                                 sameBits (pairLeft[i].body, aloneLeft.body))
                        << "left at " << n << ": " << pairLeft[i].value << " " << aloneLeft.value;
                    ASSERT_TRUE (sameBits (pairRight[i].value, aloneRight.value) &&
                                 sameBits (pairRight[i].body, aloneRight.body))
                        << "right at " << n << ": " << pairRight[i].value << " " << aloneRight.value;
                    burstsSounded = burstsSounded || aloneLeft.value > aloneLeft.body;
                }
                first += count;
            }
            // The value exceeds the body only while early bursts add to it. A schedule with one
            // burst has just the body, so there the flag must stay false; with two or more it must
            // become true.
            EXPECT_EQ (burstsSounded, schedule.count > 1);
        });
}
