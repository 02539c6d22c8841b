/*
 * Checks a saturator's dry/wet balance, its harmonics and its recovery from a NaN. A helper
 * returns one already prepared and set to a drive, and another streams audio through it in place
 * in blocks of 32. The glide and filter state live in the saturator, so tests let it settle before
 * they measure.
 */
#include <gtest/gtest.h>
#include "processor/MasterSaturator.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
constexpr int kSaturatorBlock = 32;

void run (MasterSaturator& sat, std::vector<float>& left, std::vector<float>* right, float drive)
{
    inBlocks (left, right, kSaturatorBlock, [&] (float* l, float* r, int n) { sat.process (l, r, n, drive); });
}

MasterSaturator prepared (float drive)
{
    MasterSaturator sat;
    sat.prepare (kTestRate);
    sat.setDrive (drive);
    return sat;
}
} // namespace

TEST (MasterSaturator, ZeroDriveLeavesAudioUntouchedOnceSettled)
{
    for (float before : { 0.0f, 0.5f, 1.0f })
    {
        auto sat = prepared (before);
        auto warm = noise (4800);
        run (sat, warm, nullptr, before);
        auto settle = noise (14400, 0.5f, 2); // 300 ms: the 12 ms drive glide is far below 0.00001
        run (sat, settle, nullptr, 0.0f);

        const auto input = noise (4800, 0.5f, 3);
        auto left = input, right = input;
        run (sat, left, &right, 0.0f);
        // Exact equality: at zero drive the wet path must add nothing, whatever the drive was
        // before.
        EXPECT_EQ (left, input) << before;
        EXPECT_EQ (right, input) << before;
    }
}

TEST (MasterSaturator, WetShareOfTheCurveGrowsOverTheFirstFivePercentOfDrive)
{
    // The curve's output is DC-blocked, so on a constant input only the dry share remains.
    struct Case
    {
        float drive, dryShare;
    };
    // The dry share is 1 - drive / 0.05, held at 0 from there on: 0.02 leaves 0.6 and 0.04 leaves
    // 0.2.
    for (const Case& c : { Case { 0.02f, 0.6f }, Case { 0.04f, 0.2f }, Case { 0.3f, 0.0f }, Case { 1.0f, 0.0f } })
    {
        auto sat = prepared (c.drive);
        std::vector<float> x (48000, 0.1f);
        run (sat, x, nullptr, c.drive);
        EXPECT_NEAR (x.back(), 0.1f * c.dryShare, 1.0e-4f) << c.drive;
    }
}

TEST (MasterSaturator, BiasedCurveAddsEvenHarmonics)
{
    auto sat = prepared (1.0f);
    auto x = sine (1000.0, 48000, 0.5f);
    run (sat, x, nullptr, 1.0f);
    // Skips the first half second; the rest holds 500 whole cycles of 1 kHz and 1000 of 2 kHz.
    const float* steady = x.data() + 24000;
    const double fundamental = toneAmplitude (steady, 24000, 1000.0);
    // A symmetric curve makes only odd harmonics. -40 dB is 1% of the fundamental.
    EXPECT_GT (decibels (toneAmplitude (steady, 24000, 2000.0) / fundamental), -40.0);
}

TEST (MasterSaturator, NonFiniteInputSpoilsOnlyItsOwnBlock)
{
    auto sat = prepared (0.5f);
    std::vector<float> bad (kSaturatorBlock, 0.2f);
    bad[5] = std::numeric_limits<float>::quiet_NaN();
    // Called directly so that the NaN falls in exactly one block; the same saturator then has to
    // give finite output.
    sat.process (bad.data(), nullptr, kSaturatorBlock, 0.5f);
    auto after = sine (500.0, 4800, 0.5f);
    run (sat, after, nullptr, 0.5f);
    for (float v : after)
        ASSERT_TRUE (std::isfinite (v));
}
