/*
 * Checks the low-level parts a drum sound is built from: filters, seeded random numbers, drive,
 * grit and decay curves. Closed-form results are compared with worked numbers, the random
 * generator with std::mt19937, and each fast form with a plain one that must give identical
 * results. The random tests depend on draw order, since each call advances the generator, so
 * paired generators have to be drawn in step.
 */
#include "platform/simd/InstructionSet.h"
#include "synthesis/Biquad.h"
#include "synthesis/RandomRefill.h"
#include "synthesis/SynthBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace drum::blocks;

// Compares the coefficients exactly, with no tolerance: two cutoffs limited to the same value go
// through the same arithmetic and must agree to the last bit.
void expectSameCoefficients (const drum::Biquad& a, const drum::Biquad& b)
{
    EXPECT_EQ (a.b0, b.b0);
    EXPECT_EQ (a.b1, b.b1);
    EXPECT_EQ (a.b2, b.b2);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a2, b.a2);
}

TEST (Biquad, DefaultPassesItsInputThrough)
{
    drum::Biquad f;
    for (double x : { 0.3, -1.0, 7.5 })
        EXPECT_EQ (f.process (x), x);
}

// A cutoff of 5 Hz must design the same filter as 10 Hz, and 30000 Hz the same as 21600 Hz.
TEST (Biquad, LowPassCutOffStaysBetweenTenHertzAndItsCeiling)
{
    drum::Biquad five, ten, high, ceiling;
    five.lowPass (5.0);
    ten.lowPass (10.0);
    high.lowPass (30000.0);
    ceiling.lowPass (21600.0);
    expectSameCoefficients (five, ten);
    expectSameCoefficients (high, ceiling);

    drum::Biquad mid;
    mid.lowPass (1000.0);
    // At DC z is 1, so the transfer function reduces to the sum of the b terms over 1 + a1 + a2.
    EXPECT_NEAR ((mid.b0 + mid.b1 + mid.b2) / (1.0 + mid.a1 + mid.a2), 1.0, 1e-12); // unity at DC
}

TEST (Biquad, DesignerMatchesTheLoudnessWeightingNumbers)
{
    drum::Biquad lowCut, treble;
    drum::designBiquad (lowCut, drum::BiquadShape::highPass, 150.0, 1.4142, 48000.0);
    drum::designBiquad (treble, drum::BiquadShape::highPass, 2000.0, 1.4142, 48000.0);
    // For this high-pass b1 is -2 times b0 (0.98621... gives -1.97242...), so a sign or scaling
    // slip shows up in either number.
    EXPECT_NEAR (lowCut.b0, 0.9862117951198143, 1e-15);
    EXPECT_NEAR (lowCut.b1, -1.9724235902396285, 1e-15);
    EXPECT_NEAR (lowCut.a1, -1.9722334702056963, 1e-15);
    EXPECT_NEAR (lowCut.a2, 0.9726137102735609, 1e-15);
    EXPECT_NEAR (treble.b0, 0.8308967885561732, 1e-15);
    EXPECT_NEAR (treble.a1, -1.6329907391512002, 1e-15);
    EXPECT_NEAR (treble.a2, 0.6905964150734929, 1e-15);
}

TEST (Biquad, BandPassPeaksAtUnityOnItsCentre)
{
    drum::Biquad band;
    drum::designBiquad (band, drum::BiquadShape::bandPass, 1000.0, 1.8, 48000.0);
    double peak = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        // A 1000 Hz sine at 48000 Hz has 48 samples per cycle, so samples land exactly on its
        // crests and the largest sample is the true amplitude.
        const double y = band.process (std::sin (2.0 * 3.141592653589793 * 1000.0 * i / 48000.0));
        // The first half second is left out because the filter's start-up transient would
        // otherwise count towards the peak.
        if (i > 24000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (peak, 1.0, 1e-3);
}

TEST (DrumFilters, FrequencyIsLimitedBeforeTheDesign)
{
    drum::Biquad five, ten, high, ceiling;
    // setFilter takes no sample rate, and limits the frequency for the other shapes as lowPass
    // does: 5 becomes 10 and 30000 becomes 21600.
    setFilter (five, drum::BiquadShape::highPass, 5.0, 1.6);
    setFilter (ten, drum::BiquadShape::highPass, 10.0, 1.6);
    setFilter (high, drum::BiquadShape::bandPass, 30000.0, 2.0);
    setFilter (ceiling, drum::BiquadShape::bandPass, 21600.0, 2.0);
    expectSameCoefficients (five, ten);
    expectSameCoefficients (high, ceiling);
}

TEST (DrumSeeds, SeedValueRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int32_t number;
    };
    // 2.5 giving 3 rules out rounding halves to even, and -0.5 giving -1 rules out rounding halves
    // upwards.
    const Case cases[] = { { 0.0, 0 },   { 0.4, 0 }, { -0.4, 0 },         { 0.5, 1 },
                           { -0.5, -1 }, { 2.5, 3 }, { 999999.0, 999999 } };
    for (const auto& c : cases)
        EXPECT_EQ (seedNumber (c.value), c.number) << c.value;
}

TEST (DrumSeeds, GeneratorSeedMixesTheScrambledSeedOrFallsBack)
{
    struct Case
    {
        double value;
        uint32_t seed;
    };
    // The value is rounded first, so 0.4 becomes 0 and takes the fallback 777, while 0.5 becomes 1
    // and shares the seed of 1.0. For -0.5 the number is -1, and 0x61C8864F is 0x9E3779B1 negated
    // modulo 2^32, so negative seeds wrap as unsigned values before the XOR.
    const Case cases[] = { { 0.0, 777u },
                           { 0.4, 777u },
                           { 1.0, 0x9E3779B1u ^ 0x01E034EFu },
                           { 0.5, 0x9E3779B1u ^ 0x01E034EFu },
                           { -0.5, 0x61C8864Fu ^ 0x01E034EFu } };
    for (const auto& c : cases)
        EXPECT_EQ (generatorSeed (c.value, 0x01E034EFu, 777u), c.seed) << c.value;
}

TEST (DrumRandom, SameSeedSameNumbers)
{
    Random a (4242, simd::activeInstructionSet()), b (4242, simd::activeInstructionSet()),
        c (4243, simd::activeInstructionSet());
    bool differs = false;
    for (int i = 0; i < 1000; ++i)
    {
        const double u = a.uniform();
        EXPECT_EQ (u, b.uniform());
        EXPECT_GE (u, 0.0);
        EXPECT_LT (u, 1.0);
        // Once a difference is found the short circuit stops drawing from c; one differing draw is
        // enough.
        differs = differs || u != c.uniform();
    }
    EXPECT_TRUE (differs);
}

TEST (DrumRandom, UniformTakesTwoRawOutputsLowWordFirst)
{
    std::mt19937 raw (987);
    Random random (987, simd::activeInstructionSet());
    for (int i = 0; i < 100; ++i)
    {
        // The two draws are separate statements because their order matters: the first supplies
        // the low 32 bits and the second the high 32 bits of a 64-bit number, which is then
        // divided by 2^64.
        const double low = raw();
        const double high = raw();
        const double u = random.uniform();
        // A tolerance is needed because a double cannot hold all 64 bits, so the sum is rounded.
        EXPECT_NEAR (u, (low + high * 4294967296.0) / 18446744073709551616.0, 1e-16);
    }
    std::mt19937 rawAgain (987);
    Random bipolar (987, simd::activeInstructionSet());
    // Declarators in one declaration are evaluated left to right, so low still gets the first
    // draw. The bipolar value is the same fraction stretched from 0..1 to -1..1.
    const double low = rawAgain(), high = rawAgain();
    EXPECT_NEAR (bipolar.bipolar(), 2.0 * (low + high * 4294967296.0) / 18446744073709551616.0 - 1.0, 1e-15);
}

TEST (DrumRandom, RawOutputsAreTheStandardMersenneTwisterSequence)
{
    // The seeds include both ends of the 32-bit range and 5489, the default seed of std::mt19937.
    // 5000 draws cross eight boundaries between 624-word blocks, the last at draw 4992.
    for (const uint32_t seed : { 0u, 1u, 5489u, 0x9E3779B1u, 0xFFFFFFFFu })
    {
        std::mt19937 reference (seed);
        Random random (seed, simd::activeInstructionSet());
        for (int i = 0; i < 5000; ++i) // several refills of the 624-word state
            ASSERT_EQ (random.next(), reference()) << seed << " draw " << i;
    }
}

TEST (DrumRandom, AGeneratorHandedEitherInstructionSetDrawsTheSameNumbers)
{
    // Several refills, so the wide refill (where the processor has it) runs more than once.
    Random wide (4242, simd::InstructionSet::avx2), plain (4242, simd::InstructionSet::baseline);
    EXPECT_EQ (plain.lanes(), simd::InstructionSet::baseline);
    // A request for AVX2 is only a wish: lanes() reports what is really used, which is the
    // baseline where the processor cannot run the wide form.
    EXPECT_EQ (wide.lanes(), simd::runsWide (simd::InstructionSet::avx2) ? simd::InstructionSet::avx2
                                                                         : simd::InstructionSet::baseline);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (wide.next(), plain.next()) << "draw " << i;
}

TEST (DrumRandom, WideRefillGivesThePlainWords)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "no AVX2 on this processor";
    // States of raw words, of all ones and of zeros, refilled again and again by both forms.
    std::mt19937 raw (2026);
    drum::blocks::TwisterWords drawn {}, ones {}, zeros {};
    for (auto& w : drawn)
        w = static_cast<uint32_t> (raw());
    ones.fill (0xFFFFFFFFu);
    for (const auto& start : { drawn, ones, zeros })
    {
        // Each form refills its own copy of the start state, so an error in one round carries into
        // the next instead of being reset.
        auto plain = start, wide = start;
        drum::blocks::TwisterWords plainOut {}, wideOut {};
        for (int refill = 0; refill < 5; ++refill)
        {
            drum::blocks::refillTwister (plain, plainOut);
            drum::blocks::refillTwisterWide (wide, wideOut);
            // The state is compared as well as the output, because a wrong state word might not
            // show in the output until a later refill.
            ASSERT_EQ (wide, plain) << "refill " << refill;
            ASSERT_EQ (wideOut, plainOut) << "refill " << refill;
        }
    }
}

TEST (DrumShapes, DriveKeepsFullScaleAndLiftsSmallSignals)
{
    // Full scale maps to itself whatever the amount, while 0.1 rises to 0.1309, which agrees with
    // tanh(0.1) / tanh(1).
    EXPECT_EQ (drive (1.0, 1.0), 1.0);
    EXPECT_EQ (drive (-1.0, 3.0), -1.0);
    EXPECT_NEAR (drive (0.1, 1.0), 0.1309, 1e-4);
}

TEST (DrumShapes, GritHoldsAndQuantises)
{
    struct Case
    {
        double grit;
        bool active;
        long period;
        double quantum;
    };
    // The active rows fit a period of 1 + 4 * grit and a quantum of 2^(15 - 9 * grit): 0.25 gives
    // 2 and 2^12.75, 1.0 gives 5 and 2^6 = 64. Zero and negative grit are inactive.
    const Case cases[] = { { 0.0, false, 1, 1.0 },
                           { -0.2, false, 1, 1.0 },
                           { 0.25, true, 2, std::exp2 (12.75) },
                           { 1.0, true, 5, 64.0 },
                           { 0.5, true, 3, std::exp2 (10.5) } };
    for (const auto& c : cases)
    {
        const Grit grit (c.grit);
        EXPECT_EQ (grit.active, c.active) << c.grit;
        if (! c.active)
            continue;
        EXPECT_EQ (grit.period, c.period) << c.grit;
        EXPECT_DOUBLE_EQ (grit.quantum, c.quantum) << c.grit;
    }

    Grit grit (1.0);
    const double input[] = { 0.1, 0.5, -0.3, 0.2, 0.9, -0.015, 0.4 };
    // With period 5 and quantum 64, sample 0 gives 0.1 * 64 = 6.4, rounded to 6, and 6 / 64 =
    // 0.09375 is held through sample 4. Sample 5 gives -0.96, rounded to -1, which is -0.015625
    // and is held for sample 6.
    const double held[] = { 0.09375, 0.09375, 0.09375, 0.09375, 0.09375, -0.015625, -0.015625 };
    for (long i = 0; i < 7; ++i)
        EXPECT_EQ (grit.process (0, i, input[i]), held[i]) << i;

    Grit off (0.0);
    // Inactive grit hands the sample back untouched, even at an index inside what would be a hold.
    EXPECT_EQ (off.process (1, 3, 0.123), 0.123);
}

TEST (DrumShapes, GritOverWholeChannelsIsGritSampleBySample)
{
    // Every period, channel lengths that end inside a hold, mono and stereo.
    Random noise (31, simd::activeInstructionSet());
    for (const double value : { 0.1, 0.3, 0.5, 0.77, 1.0 })
        for (const size_t length : { size_t { 1 }, size_t { 13 }, size_t { 1000 } })
            for (const bool stereo : { false, true })
            {
                // An empty right vector means mono, and applyGrit must leave it empty.
                std::vector<double> L (length), R (stereo ? length : 0);
                for (auto& x : L)
                    x = noise.bipolar();
                for (auto& x : R)
                    x = noise.bipolar();
                auto expectedL = L, expectedR = R;
                Grit grit (value);
                for (size_t n = 0; n < length; ++n)
                {
                    // One Grit serves both channels in alternation, so the channel number has to
                    // keep their held values apart.
                    expectedL[n] = grit.process (0, static_cast<long> (n), expectedL[n]);
                    if (stereo)
                        expectedR[n] = grit.process (1, static_cast<long> (n), expectedR[n]);
                }
                applyGrit (L, R, value);
                EXPECT_EQ (L, expectedL) << value << " " << length;
                EXPECT_EQ (R, expectedR) << value << " " << length;
            }
}

TEST (DrumShapes, EveryDecayShapeReachesMinusSixtyDecibelsAtItsTime)
{
    for (double shape : { 0.0, 0.5, 1.0 })
    {
        // The constructor takes milliseconds but at() takes seconds, so 40.0 and 0.04 are the same
        // moment.
        const ShapedDecay decay (40.0, shape);
        EXPECT_NEAR (20.0 * std::log10 (decay.at (0.04)), -60.0, 0.05) << shape;
        EXPECT_DOUBLE_EQ (decay.at (0.0), 1.0);
    }
    EXPECT_NEAR (ShapedDecay (40.0, 0.5).power, 1.2247, 1e-4);
    // decayTau turns a time to -60 dB in milliseconds into a time constant in seconds: 40 ms gives
    // about 0.0058, since exp(-6.9) is about 0.001.
    EXPECT_NEAR (20.0 * std::log10 (std::exp (-0.04 / decayTau (40.0))), -60.0, 0.05);
    // The floor of 0.0001 keeps a decay time of zero from leading to a division by zero.
    EXPECT_EQ (decayTau (0.0), 0.0001);
    // The fade is linear, 0.5 of 2.0 giving 0.25, and stays at 1 once the time passes its length.
    EXPECT_EQ (fadeIn (0.5, 2.0), 0.25);
    EXPECT_EQ (fadeIn (3.0, 2.0), 1.0);
}
} // namespace
