#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include "processor/EqStage.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
// One stage with its own settings record, driven in host-sized blocks.
struct EqRig
{
    EqSettings settings;
    EqStage stage;

    explicit EqRig (float enable = 1.0f, int order = 2, simd::InstructionSet set = simd::activeInstructionSet())
    {
        stage.order = order;
        stage.prepare (kTestRate, enable, set);
    }

    void setCuts (float hp, float lp)
    {
        settings.hp = hp;
        settings.lp = lp;
        ++settings.version;
    }

    void setBell (int bell, float hz, float db, float q = 1.0f)
    {
        settings.freq[bell] = hz;
        settings.gain[bell] = db;
        settings.q[bell] = q;
        settings.bellCount = std::max (settings.bellCount.load(), bell + 1);
        ++settings.version;
    }

    // Processes the signal in place, in blocks; stereo copies the left input to the right.
    void run (std::vector<float>& left, std::vector<float>* right = nullptr, bool on = true)
    {
        inBlocks (left, right, kTestBlock, [&] (float* l, float* r, int n) { stage.process (l, r, n, settings, on); });
    }

    // Steady gain in dB of a sine after the stage has settled.
    double gainDb (double hz)
    {
        const int total = (int) (0.6 * kTestRate), measured = (int) (0.2 * kTestRate);
        auto x = sine (hz, total);
        const auto in = x;
        run (x);
        return decibels (rms (x.data() + total - measured, measured) / rms (in.data() + total - measured, measured));
    }
};
} // namespace

TEST (EqStage, CutsPassTheirBandAndRemoveSinesFarOutside)
{
    struct Case
    {
        int order;
        float hp, lp;
        double hz, minDb, maxDb;
    };
    const Case cases[] = {
        { 2, 1000.0f, 20000.0f, 50.0, -300.0, -90.0 }, // 24 dB per octave, 4.3 octaves below
        { 1, 1000.0f, 20000.0f, 50.0, -300.0, -45.0 }, // 12 dB per octave
        { 2, 20.0f, 1000.0f, 16000.0, -300.0, -85.0 },
        { 2, 1000.0f, 20000.0f, 10000.0, -0.05, 0.05 }, // far inside the band: untouched
        { 2, 1000.0f, 20000.0f, 1000.0, -3.06, -2.96 }, // Butterworth corner
        { 1, 20.0f, 2000.0f, 2000.0, -3.06, -2.96 },
    };
    for (const auto& c : cases)
    {
        EqRig rig (1.0f, c.order);
        rig.setCuts (c.hp, c.lp);
        const double db = rig.gainDb (c.hz);
        EXPECT_GE (db, c.minDb) << "order " << c.order << " hp " << c.hp << " lp " << c.lp << " at " << c.hz;
        EXPECT_LE (db, c.maxDb) << "order " << c.order << " hp " << c.hp << " lp " << c.lp << " at " << c.hz;
    }
}

TEST (EqStage, BellMeasuresItsGainAtItsCentreAfterTheFadeIn)
{
    struct Case
    {
        float hz, db, q;
    };
    for (const Case& c : { Case { 1000.0f, 12.0f, 1.0f }, Case { 3000.0f, -6.0f, 4.0f }, Case { 200.0f, 12.0f, 0.5f } })
    {
        EqRig rig (0.0f); // a track stage starts faded out
        rig.setBell (0, c.hz, c.db, c.q);
        EXPECT_NEAR (rig.gainDb (c.hz), c.db, 0.05) << c.hz;
    }
}

TEST (EqStage, MonoBlockIsEqualisedLikeTheLeftOfAStereoOne)
{
    EqRig stereo, mono;
    for (EqRig* rig : { &stereo, &mono })
    {
        rig->setCuts (80.0f, 9000.0f);
        rig->setBell (0, 700.0f, 5.0f);
    }
    auto left = noise (9000), right = left, alone = left;
    stereo.run (left, &right);
    mono.run (alone);
    EXPECT_EQ (left, alone);
    EXPECT_EQ (left, right);
}

TEST (EqStage, SwitchedOffItFadesForTenMillisecondsThenPassesTheInputUntouched)
{
    EqRig rig;
    rig.setCuts (300.0f, 5000.0f);
    rig.setBell (0, 1000.0f, 9.0f);
    auto warm = noise (4800);
    rig.run (warm);

    const auto input = noise (4800, 0.5f, 7);
    auto out = input;
    rig.run (out, nullptr, false);
    EXPECT_NE (out[240], input[240]); // halfway through the fade
    for (size_t i = 500; i < out.size(); ++i)
        ASSERT_EQ (out[i], input[i]) << i;

    auto later = input;
    rig.run (later, nullptr, false);
    EXPECT_EQ (later, input);
}

TEST (EqStage, LocksAreLimitedToTheParameterRanges)
{
    struct Case
    {
        int lock;
        float outside, limit;
    };
    const Case cases[] = {
        { 3, 20.0f, 12.0f },                                  // bell 1 gain
        { 3, -30.0f, -12.0f },     { 0, 30000.0f, 20000.0f }, // high-pass
        { 1, 5.0f, 20.0f },                                   // low-pass
        { 2, 30000.0f, 21600.0f },                            // bell 1 frequency: at most 0.45 x rate
        { 2, 2.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        EqRig outside, limit, unlocked;
        float locksOutside[6] = { NAN, NAN, NAN, NAN, NAN, NAN }, locksLimit[6] = { NAN, NAN, NAN, NAN, NAN, NAN };
        locksOutside[c.lock] = c.outside;
        locksLimit[c.lock] = c.limit;
        for (EqRig* rig : { &outside, &limit, &unlocked })
        {
            rig->setCuts (100.0f, 10000.0f);
            rig->setBell (0, 1000.0f, 6.0f);
        }
        outside.stage.applyStepLocks (locksOutside);
        limit.stage.applyStepLocks (locksLimit);
        auto a = noise (12000), b = a, none = a;
        outside.run (a);
        limit.run (b);
        unlocked.run (none);
        EXPECT_EQ (a, b) << "lock " << c.lock << " at " << c.outside;
        EXPECT_NE (a, none) << "lock " << c.lock << " at " << c.outside;
    }
}

TEST (EqStage, StepLockOverridesTheSettingUntilCleared)
{
    EqRig rig;
    const float highPassAt2k[6] = { 2000.0f, NAN, NAN, NAN, NAN, NAN };
    rig.stage.applyStepLocks (highPassAt2k);
    EXPECT_LT (rig.gainDb (200.0), -60.0);

    rig.stage.clearStepLocks();
    EXPECT_NEAR (rig.gainDb (200.0), 0.0, 0.01);
    EXPECT_TRUE (std::isnan (rig.stage.stepLocks[0]));
}

TEST (EqStage, LockChangeGlidesFasterThanASettingChange)
{
    // A narrow bell moved from 1 kHz to 4 kHz: a lock arrives within a few ms, a setting glides slowly.
    const auto levelAt4kAfterMove = [] (bool byLock)
    {
        EqRig rig;
        rig.setBell (0, 1000.0f, 12.0f, 4.0f);
        auto warm = sine (4000.0, 9600, 0.1f);
        rig.run (warm);
        if (byLock)
        {
            const float locks[6] = { NAN, NAN, 4000.0f, NAN, NAN, NAN };
            rig.stage.applyStepLocks (locks);
        }
        else
        {
            rig.setBell (0, 4000.0f, 12.0f, 4.0f);
        }
        auto x = sine (4000.0, 960, 0.1f); // 20 ms
        const auto in = x;
        rig.run (x);
        return decibels (rms (x.data() + 480, 480) / rms (in.data() + 480, 480));
    };
    EXPECT_GT (levelAt4kAfterMove (true), 11.0);
    EXPECT_LT (levelAt4kAfterMove (false), 6.0);
}

TEST (EqStage, SettingsAreReadOnlyAfterTheirVersionMoves)
{
    EqRig rig, reference;
    for (EqRig* r : { &rig, &reference })
        r->setBell (0, 1000.0f, 6.0f);
    auto a = noise (4800), b = a;
    rig.run (a);
    reference.run (b);

    rig.settings.gain[0] = -9.0f; // written without announcing it
    a = noise (4800, 0.5f, 3), b = a;
    rig.run (a);
    reference.run (b);
    EXPECT_EQ (a, b);

    ++rig.settings.version;
    a = noise (4800, 0.5f, 4), b = a;
    rig.run (a);
    reference.run (b);
    EXPECT_NE (a, b);
}

TEST (EqStage, DroppingTheSecondBellFadesItOutCompletely)
{
    EqRig rig;
    rig.setBell (0, 200.0f, 0.0f);
    rig.setBell (1, 5000.0f, 12.0f);
    EXPECT_NEAR (rig.gainDb (5000.0), 12.0, 0.1);

    rig.settings.bellCount = 1;
    ++rig.settings.version;
    auto settle = noise (48000);
    rig.run (settle);
    const auto input = noise (4800, 0.5f, 9);
    auto out = input;
    rig.run (out);
    EXPECT_EQ (out, input); // neither bell takes part any more
}

namespace
{
// Processes both channels in place in blocks of the given size.
void runInBlocks (EqRig& rig, std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    inBlocks (left, &right, blockSize,
              [&] (float* l, float* r, int n) { rig.stage.process (l, r, n, rig.settings, true); });
}

// Runs the same stereo noise (seeds `seed` and `seed` + 1) through `whole` in long blocks and through
// `split` in blocks of `splitBlock`: both must give the same samples.
::testing::AssertionResult sameSamplesInBlocks (EqRig& whole, EqRig& split, int splitBlock, int samples, unsigned seed)
{
    auto left = noise (samples, 0.5f, seed), right = noise (samples, 0.5f, seed + 1);
    auto splitLeft = left, splitRight = right;
    runInBlocks (whole, left, right, kTestBlock);
    runInBlocks (split, splitLeft, splitRight, splitBlock);
    if (left == splitLeft && right == splitRight)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (left == splitLeft ? "right" : "left") << " channel differs in blocks of "
                                         << splitBlock;
}
} // namespace

TEST (EqStage, SettledItGivesTheSameSamplesHoweverTheBlockIsSplit)
{
    // Long blocks run many samples through the sections at once; single samples go one by one.
    struct Case
    {
        int order;
        float hp, lp;
        int bells;
    };
    const Case cases[] = {
        { 2, 80.0f, 9000.0f, 2 }, { 2, 80.0f, 9000.0f, 0 },  { 1, 80.0f, 9000.0f, 0 },   { 1, 150.0f, 20000.0f, 1 },
        { 2, 20.0f, 6000.0f, 2 }, { 2, 20.0f, 20000.0f, 2 }, { 2, 300.0f, 20000.0f, 0 }, { 1, 20.0f, 20000.0f, 0 },
    };
    for (const auto& c : cases)
    {
        EqRig whole (1.0f, c.order), single (1.0f, c.order);
        for (EqRig* rig : { &whole, &single })
        {
            rig->setCuts (c.hp, c.lp);
            for (int b = 0; b < c.bells; ++b)
                rig->setBell (b, b == 0 ? 300.0f : 4000.0f, b == 0 ? 6.0f : -4.0f, 2.0f);
            auto warmLeft = noise (24000, 0.5f, 2), warmRight = noise (24000, 0.5f, 3);
            runInBlocks (*rig, warmLeft, warmRight, kTestBlock);
        }
        EXPECT_TRUE (sameSamplesInBlocks (whole, single, 1, 3000, 4))
            << "order " << c.order << " hp " << c.hp << " lp " << c.lp << " bells " << c.bells;
    }
}

TEST (EqStage, GlidingItGivesTheSameSamplesInBlocksOfOneChunk)
{
    // A setting change glides once per 16 samples and fades per sample: blocks of 16 keep the
    // same chunks as long blocks, so the samples must match while the cuts fade and the bells move.
    EqRig whole, chunked;
    for (EqRig* rig : { &whole, &chunked })
    {
        rig->setCuts (20.0f, 20000.0f);
        rig->setBell (0, 500.0f, 3.0f);
        auto warmLeft = noise (4800, 0.5f, 2), warmRight = noise (4800, 0.5f, 3);
        runInBlocks (*rig, warmLeft, warmRight, kTestBlock);
        rig->setCuts (120.0f, 7000.0f);
        rig->setBell (0, 2500.0f, -9.0f);
        rig->setBell (1, 9000.0f, 5.0f);
    }
    EXPECT_TRUE (sameSamplesInBlocks (whole, chunked, 16, 4096, 4));
}

TEST (EqStage, FadesGiveTheSameSamplesHoweverTheBlockIsSplit)
{
    // The stage fades in from its switch, then both cuts switch off and fade out; nothing glides,
    // so single samples and long blocks must agree at every step of the fades.
    EqRig whole (0.0f), single (0.0f);
    for (EqRig* rig : { &whole, &single })
    {
        rig->setCuts (200.0f, 5000.0f);
        rig->setBell (0, 1000.0f, 6.0f);
    }
    EXPECT_TRUE (sameSamplesInBlocks (whole, single, 1, 1200, 4)) << "fading in";

    for (EqRig* rig : { &whole, &single })
        rig->setCuts (20.0f, 20000.0f);
    EXPECT_TRUE (sameSamplesInBlocks (whole, single, 1, 1200, 6)) << "fading out";
}

TEST (EqStage, SkippingTheSilentBlocksItCallsRestingGivesTheSameSamples)
{
    // A burst, a long silence, then the smallest floats and another burst: a stage that skips each
    // silent block it calls exactly at rest must give every sample bit for bit as one that runs them.
    struct Case
    {
        int order;
        float hp, lp;
        float bellDb[2];
        float q;
    };
    const Case cases[] = {
        { 2, 40.0f, 16000.0f, { 3.0f, -2.0f }, 1.0f },
        { 1, 20.0f, 20000.0f, { 12.0f, 0.0f }, 8.0f },
        { 2, 300.0f, 20000.0f, { -12.0f, 12.0f }, 0.1f },
    };
    for (const auto& c : cases)
    {
        EqRig running (1.0f, c.order), skipping (1.0f, c.order);
        for (EqRig* rig : { &running, &skipping })
        {
            rig->setCuts (c.hp, c.lp);
            for (int b = 0; b < 2; ++b)
                rig->setBell (b, b == 0 ? 200.0f : 5000.0f, c.bellDb[b], c.q);
        }
        auto left = noise (4800, 0.5f, 8), right = noise (4800, 0.5f, 9);
        left.resize (20 * 48000, 0.0f), right.resize (left.size(), 0.0f);
        left.insert (left.end(), { 1.0e-45f, 0.0f, -1.0e-45f, 1.2e-38f, 0.0f, 0.0f });
        right.insert (right.end(), { 0.0f, 1.0e-45f, 1.2e-38f, 0.0f, -1.0e-45f, 0.0f });
        const auto burst = noise (4800, 0.5f, 10);
        left.insert (left.end(), burst.begin(), burst.end());
        right.insert (right.end(), burst.rbegin(), burst.rend());
        auto skipLeft = left, skipRight = right;

        runInBlocks (running, left, right, kTestBlock);
        int skipped = 0;
        inBlocks (skipLeft, &skipRight, kTestBlock,
                  [&] (float* l, float* r, int n)
                  {
                      const bool silent = std::all_of (l, l + n, [] (float v) { return v == 0.0f; }) &&
                                          std::all_of (r, r + n, [] (float v) { return v == 0.0f; });
                      if (silent && skipping.stage.restsExactlyOnSilence (skipping.settings))
                          ++skipped;
                      else
                          skipping.stage.process (l, r, n, skipping.settings, true);
                  });
        const std::string name = "order " + std::to_string (c.order) + " hp " + std::to_string (c.hp);
        EXPECT_GT (skipped, 0) << name;
        ASSERT_EQ (left.size(), skipLeft.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Compared as bits: a tail that rounds to a tiny float, or a -0, counts as a difference.
            std::uint32_t a, b, p, q;
            std::memcpy (&a, &left[i], 4), std::memcpy (&b, &skipLeft[i], 4);
            std::memcpy (&p, &right[i], 4), std::memcpy (&q, &skipRight[i], 4);
            ASSERT_EQ (a, b) << name << " left sample " << i;
            ASSERT_EQ (p, q) << name << " right sample " << i;
        }
    }
}

TEST (EqStage, WideCascadesGiveTheNarrowCascadesBits)
{
    // Every way of pairing neighbouring sections: two of a kind, a high-pass or low-pass beside a
    // bell, the order-1 high-pass beside its low-pass, and an odd section left over.
    struct Case
    {
        int order;
        float hp, lp;
        float bellDb[2];
    };
    const Case cases[] = {
        { 2, 60.0f, 12000.0f, { 4.0f, -3.0f } },  // three pairs of a kind
        { 2, 60.0f, 12000.0f, { 4.0f, 0.0f } },   // two pairs and a bell on its own
        { 2, 60.0f, 12000.0f, { 0.0f, 0.0f } },   // the cuts alone
        { 2, 20.0f, 8000.0f, { 3.0f, 2.0f } },    // low-passes and bells
        { 2, 200.0f, 20000.0f, { 0.0f, -6.0f } }, // high-passes paired, bell 2 on its own
        { 2, 20.0f, 3000.0f, { 0.0f, 0.0f } },    // low-passes only
        { 1, 80.0f, 9000.0f, { 0.0f, 0.0f } },    // high-pass beside low-pass
        { 1, 80.0f, 9000.0f, { 5.0f, -5.0f } },
        { 1, 80.0f, 9000.0f, { 0.0f, 7.0f } },   // a cut pair and a bell on its own
        { 1, 150.0f, 20000.0f, { 0.0f, 9.0f } }, // high-pass beside bell 2
        { 1, 20.0f, 4000.0f, { -9.0f, 0.0f } },  // low-pass beside bell 1
        { 1, 20.0f, 20000.0f, { 6.0f, -4.0f } }, // the two bells
    };
    for (const auto& c : cases)
    {
        const std::string name = "order " + std::to_string (c.order) + " hp " + std::to_string (c.hp) + " lp " +
                                 std::to_string (c.lp) + " bells " + std::to_string (c.bellDb[0]) + " " +
                                 std::to_string (c.bellDb[1]);
        if (simd::activeInstructionSet() != simd::InstructionSet::avx2)
            GTEST_SKIP() << "this processor has no AVX2";
        EqRig narrow (0.0f, c.order, simd::InstructionSet::baseline), wide (0.0f, c.order, simd::InstructionSet::avx2);

        std::vector<float> outs[2];
        for (int r = 0; r < 2; ++r)
        {
            EqRig& rig = r == 0 ? narrow : wide;
            const auto stereo = [&] (int samples, int block, unsigned seed, float amplitude, bool on)
            {
                auto left = noise (samples, amplitude, seed), right = noise (samples, amplitude, seed + 1);
                // Signed zeros and silence on either side, where a lost sign would show.
                for (int i = 0; i < samples / 3; i += 7)
                    left[(size_t) i] = -0.0f, right[(size_t) i + 3] = (i % 2 == 0) ? 0.0f : -0.0f;
                std::fill (left.end() - samples / 8, left.end(), -0.0f);
                inBlocks (left, &right, block,
                          [&] (float* l, float* rr, int n) { rig.stage.process (l, rr, n, rig.settings, on); });
                outs[r].insert (outs[r].end(), left.begin(), left.end());
                outs[r].insert (outs[r].end(), right.begin(), right.end());
            };
            const auto mono = [&] (int samples, int block, unsigned seed, float amplitude)
            {
                auto left = noise (samples, amplitude, seed);
                inBlocks (left, nullptr, block,
                          [&] (float* l, float* rr, int n) { rig.stage.process (l, rr, n, rig.settings, true); });
                outs[r].insert (outs[r].end(), left.begin(), left.end());
            };

            rig.setCuts (c.hp, c.lp);
            for (int b = 0; b < 2; ++b)
                rig.setBell (b, b == 0 ? 300.0f : 5000.0f, c.bellDb[b], b == 0 ? 0.7f : 3.0f);
            stereo (3000, 37, 11, 0.5f, true);      // fading in
            rig.setCuts (c.hp * 3.0f, c.lp * 0.5f); // slow glides
            rig.setBell (0, 900.0f, c.bellDb[0] * 0.5f);
            stereo (2000, 100, 13, 4.0f, true);
            const float locks[EqStage::kNumLocks] = {
                500.0f, NAN, 2000.0f, c.bellDb[0] == 0.0f ? NAN : 8.0f, NAN, NAN
            };
            rig.stage.applyStepLocks (locks); // fast glides, two samples a chunk
            mono (1500, 61, 15, 0.5f);
            rig.stage.clearStepLocks();
            stereo (1500, 5, 17, 0.5f, true);
            rig.setCuts (20.0f, 20000.0f); // both cuts fade out, then drop out of the cascade
            stereo (1200, 64, 19, 0.5f, true);
            mono (700, 3, 21, 0.5f);
            rig.setCuts (c.hp, c.lp); // and fade back in
            mono (1100, 256, 23, 0.5f);
            stereo (1500, 19, 25, 0.5f, false); // the stage fades out
        }
        ASSERT_EQ (outs[0].size(), outs[1].size());
        for (size_t i = 0; i < outs[0].size(); ++i)
            ASSERT_EQ (0, std::memcmp (&outs[0][i], &outs[1][i], sizeof (float))) << name << " sample " << i;
    }
}
