/*
 * Runs noise and constant signals through the drive and compares the output with the input, with
 * calculated levels or with a second instance. Most tests use a rig that joins the drive to its
 * tone filters the way a track does; the last one calls the drive directly. Drive and wet amount
 * move in ramps, so a result depends on the drive given at preparation and on how many samples
 * have run since. Tests that need a settled sound therefore prepare at the target drive or run
 * past the ramps first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "processor/AsymmetricDrive.h"
#include "processor/DriveTone.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
// The drive section of a track: tone before, drive against the undriven copy, tone after.
struct DriveRig
{
    DriveTone tone;
    AsymmetricDrive drive;
    // One block long, so run must not be handed more than kTestBlock samples at a time.
    std::vector<float> dryLeft = std::vector<float> (kTestBlock), dryRight = std::vector<float> (kTestBlock);

    // The make-up table is configured before prepare, which starts the ramps at startDrive so that
    // a run at that same drive has nothing to ramp.
    explicit DriveRig (float startDrive)
    {
        tone.prepare (kTestRate);
        drive.configure (1.74f, AsymmetricDrive::trackTuning());
        drive.prepare (kTestRate, startDrive);
    }

    // Works in place. A null right channel means mono, and the drive then gets a null right dry
    // channel too.
    void run (std::vector<float>& left, std::vector<float>* right, float driveValue, float toneValue)
    {
        inBlocks (left, right, kTestBlock,
                  [&] (float* l, float* r, int n)
                  {
                      // The dry copy must be taken before processPre changes the block in place,
                      // or the drive would blend against an already filtered signal.
                      std::copy (l, l + n, dryLeft.begin());
                      if (r != nullptr)
                          std::copy (r, r + n, dryRight.begin());
                      tone.setTone (toneValue);
                      tone.processPre (l, r, n);
                      drive.process (l, r, dryLeft.data(), r != nullptr ? dryRight.data() : nullptr, n, driveValue);
                      tone.processPost (l, r, n, AsymmetricDrive::wetAmountFor (driveValue));
                  });
    }

    // The settled output for a constant input.
    float steady (float level, float driveValue)
    {
        // 9600 samples are 200 ms at the rate where 960 are 20 ms, enough for filters and ramps to
        // settle before the last sample is read.
        std::vector<float> x (9600, level);
        run (x, nullptr, driveValue, 0.0f);
        return x.back();
    }
};
} // namespace

TEST (AsymmetricDrive, ZeroDriveIsBitTransparentOnceSettled)
{
    for (float toneValue : { 0.0f, 0.7f, -0.6f })
    {
        DriveRig rig (0.8f);
        auto left = noise (4800), right = noise (4800, 0.5f, 2);
        // Running at 0.8 first leaves history in the tone filters and the drive, so the exact
        // comparison below also shows that none of it leaks into the output at rest.
        rig.run (left, &right, 0.8f, toneValue);
        auto ramp = noise (960, 0.5f, 3); // 20 ms: both ramps finish
        // The ramps advance here with just a left channel, yet the right one must come through
        // unchanged below as well.
        rig.run (ramp, nullptr, 0.0f, toneValue);

        const auto inLeft = noise (4800, 0.5f, 4), inRight = noise (4800, 0.5f, 5);
        left = inLeft, right = inRight;
        rig.run (left, &right, 0.0f, toneValue);
        // Compared without a tolerance, since at rest the signal has to be passed through and not
        // merely come close.
        EXPECT_EQ (left, inLeft) << toneValue;
        EXPECT_EQ (right, inRight) << toneValue;
    }
}

TEST (AsymmetricDrive, RestsOnlyAtZeroWithBothRampsSettledAndNoMakeUp)
{
    // A table with -3 dB even at drive 0: the block would still be turned down, so the drive may
    // not report rest although both ramps have settled.
    static const float kLoudAtZero[11] = {
        -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f
    };
    struct Case
    {
        const char* what;
        float preparedAt;
        int samplesAtZero;   // run at drive 0 after the preparation
        float asked;         // the drive restsAt is asked about
        const float* makeUp; // null: the track's tuning
        bool rests;
    };
    // At 48 kHz the runs of 256, 600 and 960 samples last about 5.3, 12.5 and 20 ms. The last two
    // lie on either side of the end of the wet ramp.
    const Case cases[] = {
        { "prepared at 0", 0.0f, 0, 0.0f, nullptr, true },
        { "asked about a drive above 0", 0.0f, 0, 0.001f, nullptr, false },
        { "ramping down", 0.8f, 256, 0.0f, nullptr, false },
        { "wet ramp still running", 0.8f, 600, 0.0f, nullptr, false },
        { "both ramps settled", 0.8f, 960, 0.0f, nullptr, true },
        { "make-up gain at 0", 0.0f, 960, 0.0f, kLoudAtZero, false },
    };
    for (const auto& c : cases)
    {
        DriveRig rig (c.preparedAt);
        if (c.makeUp != nullptr)
        {
            // The new table is followed by another prepare, as in the rig's constructor, so the
            // case again starts from a settled drive.
            rig.drive.configure (1.74f, c.makeUp);
            rig.drive.prepare (kTestRate, c.preparedAt);
        }
        auto signal = noise (c.samplesAtZero);
        rig.run (signal, nullptr, 0.0f, 0.0f);
        // The answer depends on the drive asked about as well as on the ramps, so even a drive of
        // 0.001 right after preparation at 0 is not rest.
        EXPECT_EQ (rig.drive.restsAt (c.asked), c.rests) << c.what;

        // At rest a block comes back exactly as it went in.
        if (c.rests)
        {
            const auto in = noise (kTestBlock, 0.5f, 7);
            auto out = in;
            rig.run (out, nullptr, 0.0f, 0.0f);
            EXPECT_EQ (out, in) << c.what;
        }
    }
}

TEST (AsymmetricDrive, MakeUpGainFollowsTheDrive)
{
    // At full scale the shaper maps 1 to 1 whatever its hardness, so what remains is the make-up.
    struct Case
    {
        float drive, db;
    };
    // The curve is flat at the top: 0.95, 1.0 and 1.5 all give -8.8 dB, so a drive above 1 changes
    // the level no further. -8.8 dB is a factor of about 0.363.
    const Case cases[] = { { 0.0f, 0.0f },  { 0.05f, -0.7f }, { 0.15f, -1.45f }, { 0.25f, -1.9f },
                           { 0.5f, -5.9f }, { 0.95f, -8.8f }, { 1.0f, -8.8f },   { 1.5f, -8.8f } };
    for (const auto& c : cases)
    {
        DriveRig rig (c.drive);
        EXPECT_NEAR (decibels (rig.steady (1.0f, c.drive)), c.db, 0.01) << c.drive;
        // Negated to give decibels a positive level. Both halves must get the same make-up
        // although they are shaped with different hardness.
        EXPECT_NEAR (decibels (-rig.steady (-1.0f, c.drive)), c.db, 0.01) << c.drive;
    }
}

TEST (AsymmetricDrive, ShaperDrivesTheNegativeHalfHarder)
{
    DriveRig rig (1.0f);
    const double makeUp = std::pow (10.0, -8.8 / 20.0);
    // Both levels run through the same rig one after the other; the 9600 samples of the second
    // call let it settle away from the first.
    const float positive = rig.steady (0.1f, 1.0f), negative = rig.steady (-0.1f, 1.0f);
    // tanh(1.9) is about 0.956 and tanh(19) is practically 1, so with the make-up of 0.363 the
    // output is about 0.347.
    EXPECT_NEAR (positive, std::tanh (19.0 * 0.1) / std::tanh (19.0) * makeUp, 1.0e-4);
    // The harder half is almost saturated at the same level: tanh(-5.5) is about -0.99997, which
    // gives about -0.363 after the make-up.
    EXPECT_NEAR (negative, std::tanh (55.0 * -0.1) / std::tanh (55.0) * makeUp, 1.0e-4);
}

TEST (AsymmetricDrive, MonoBlockIsDrivenLikeTheLeftOfAStereoOne)
{
    DriveRig stereo (0.6f), mono (0.6f);
    // The copy is made before either run, since run overwrites its input.
    auto left = noise (4800), right = noise (4800, 0.5f, 8), alone = left;
    stereo.run (left, &right, 0.6f, 0.4f);
    mono.run (alone, nullptr, 0.6f, 0.4f);
    EXPECT_EQ (left, alone);
}

// Two drives run side by side give each drive's own samples to the bit, whether both are steady,
// either is ramping to a new drive, or a dry channel is missing; block lengths off the run size too.
TEST (AsymmetricDrive, TwoDrivesTogetherGiveWhatEachGivesAlone)
{
    struct Case
    {
        // One drive for each of three blocks in a row. The first entry is also the drive at
        // preparation, so a ramp starts where an entry differs from the one before.
        float firstDrives[3], secondDrives[3];
        bool secondDry;
        int block;
    };
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f }, { 0.4f, 0.4f, 0.4f }, true, 256 },   // steady, one of them passing its dry
        { { 0.5f, 0.9f, 0.9f }, { 0.3f, 0.3f, 0.3f }, true, 100 },   // the first ramps to a new drive
        { { 0.7f, 0.7f, 0.7f }, { 0.0f, 0.01f, 0.6f }, false, 257 }, // the second ramps, blending against itself
    };
    for (const auto& c : cases)
    {
        // Both pairs are prepared alike and live through all three blocks, so a difference in
        // their ramp state after one block would carry into the next.
        AsymmetricDrive together[2], alone[2];
        for (int d = 0; d < 2; ++d)
        {
            together[d].prepare (kTestRate, d == 0 ? c.firstDrives[0] : c.secondDrives[0]);
            alone[d].prepare (kTestRate, d == 0 ? c.firstDrives[0] : c.secondDrives[0]);
        }
        for (int b = 0; b < 3; ++b)
        {
            const float drives[2] = { c.firstDrives[b], c.secondDrives[b] };
            std::vector<float> signal[2][2], expected[2][2], dry[2][2];
            for (int d = 0; d < 2; ++d)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Processing is in place, so each path gets its own copy of the same noise.
                    // The seeds differ for every block, drive and channel, which makes swapped
                    // channels or drives show up as a mismatch.
                    signal[d][ch] = expected[d][ch] = noise (c.block, 0.8f, 50u + (unsigned) (10 * b + 2 * d + ch));
                    dry[d][ch] = noise (c.block, 0.3f, 90u + (unsigned) (10 * b + 2 * d + ch));
                }
            const bool hasDry[2] = { true, c.secondDry };
            for (int d = 0; d < 2; ++d)
                alone[d].process (expected[d][0].data(), expected[d][1].data(), hasDry[d] ? dry[d][0].data() : nullptr,
                                  hasDry[d] ? dry[d][1].data() : nullptr, c.block, drives[d]);
            float* const firstChannels[2] = { signal[0][0].data(), signal[0][1].data() };
            float* const secondChannels[2] = { signal[1][0].data(), signal[1][1].data() };
            const float* const firstDry[2] = { dry[0][0].data(), dry[0][1].data() };
            // A missing dry signal is passed as two null pointers inside the array, matching the
            // null arguments of the single calls above.
            const float* const secondDry[2] = { c.secondDry ? dry[1][0].data() : nullptr,
                                                c.secondDry ? dry[1][1].data() : nullptr };
            AsymmetricDrive::processTogether (together[0], firstChannels, firstDry, drives[0], together[1],
                                              secondChannels, secondDry, drives[1], c.block);
            // Samples are compared byte by byte because float equality would accept -0 for 0 and
            // would reject two identical NaNs.
            for (int d = 0; d < 2; ++d)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.block; ++i)
                        ASSERT_EQ (
                            std::memcmp (&signal[d][ch][(size_t) i], &expected[d][ch][(size_t) i], sizeof (float)), 0)
                            << c.block << " block " << b << " drive " << d << " channel " << ch << " sample " << i;
        }
    }
}
