/*
 * Tests the bank of six modes and metal partials that gives a rich drum its tonal part. modalSum
 * adds up the modes for one sample and leaves a rattle factor for rattle() to report; tonal then
 * takes that sum, applies level normalisation, fade and burst gate, and adds the metal. A bank
 * carries its phases from call to call, so the comparing tests build two banks from the same
 * values and feed both the same samples in the same order. The first tests check single rules
 * against worked values, the later ones hold the run and four-lane forms to the plain ones.
 */
#include "synthesis/RichModes.h"

#include "synthesis/DrumRender.h"
#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using kelvotest::setValue;

// A rich snare whose six modes are silent, with nothing else set.
drum::Sound quietModes (int version)
{
    auto sound = kelvotest::defaultSound (drum::kSnare, version);
    // The ids count from m1 to m6 while the bank counts from 0, so m1 is mode (0).
    for (int k = 1; k <= 6; ++k)
        setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), 0.0f);
    // With metal and gate at 0 as well, tonal returns just its modal input times the fade, which
    // lets a test switch on one thing and read its effect directly.
    setValue (sound, "metal", 0.0f);
    setValue (sound, "modeGate", 0.0f);
    setValue (sound, "rattle", 0.0f);
    return sound;
}

TEST (RichModes, DropWeightAndNoiseBlendFollowTheModeFrequency)
{
    // Both curves are straight lines over octaves. The weight falls from 1 at 300 Hz to 0 at 1200
    // Hz, so 1000 Hz gives 1 - log2 (1000 / 300) / 2 = 0.1315. The blend rises by a half per
    // octave from 1000 Hz, so 1200 Hz gives log2 (1.2) / 2 = 0.1315, and it is held at 0.85, which
    // 3249 Hz just fails to reach. At 0 Hz, where a logarithm has no finite value, the weight must
    // still be 1.
    const struct
    {
        double hz, weight, blend;
    } cases[] = {
        { 0.0, 1.0, 0.0 },       { 200.0, 1.0, 0.0 },     { 300.0, 1.0, 0.0 },  { 600.0, 0.5, 0.0 },
        { 1000.0, 0.1315, 0.0 }, { 1200.0, 0.0, 0.1315 }, { 2000.0, 0.0, 0.5 }, { 3249.0, 0.0, 0.8499 },
        { 4000.0, 0.0, 0.85 },   { 16000.0, 0.0, 0.85 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (drum::rich::dropWeight (c.hz), c.weight, 1e-4) << c.hz;
        EXPECT_NEAR (drum::rich::noiseBlend (c.hz), c.blend, 1e-4) << c.hz;
    }
}

TEST (RichModes, OnlyVersionThreeModesCarryNoise)
{
    for (const int version : { 2, 3 })
    {
        auto sound = quietModes (version);
        // At 4000 Hz the blend has reached its cap, so version 3 must hold exactly 0.85 and
        // version 2 exactly 0 for the same sound.
        setValue (sound, "m1Hz", 4000.0f);
        setValue (sound, "m1Lvl", 1.0f);
        drum::SoundValues values (sound);
        drum::rich::ModeBank bank (values, version, simd::activeInstructionSet());
        EXPECT_EQ (bank.mode (0).noiseBlend, version >= 3 ? 0.85 : 0.0) << version;
    }
}

TEST (RichModes, LevelsAboveOneInAllAreNormalised)
{
    struct Case
    {
        float level;
        double divisor;
    };
    // The divisor is the sum of the levels but never less than 1: six levels of 1.0 divide by 6,
    // six of 0.1 add up to 0.6 and are left alone, and six silent ones do not divide by 0.
    for (const auto& c : { Case { 1.0f, 6.0 }, Case { 0.1f, 1.0 }, Case { 0.0f, 1.0 } })
    {
        auto sound = quietModes (3);
        for (int k = 1; k <= 6; ++k)
            setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), c.level);
        drum::SoundValues values (sound);
        drum::rich::ModeBank bank (values, 3, simd::activeInstructionSet());
        // The modal sum is passed in as 3.0 and no mode is run, so only the scaling is measured:
        // 3.0 / 6 = 0.5 at full fade and 0.25 at half.
        EXPECT_DOUBLE_EQ (bank.tonal (3.0, 1.0, 1.0, 480), 3.0 / c.divisor) << c.level;
        EXPECT_DOUBLE_EQ (bank.tonal (3.0, 0.5, 1.0, 480), 1.5 / c.divisor) << "faded in";
    }
}

TEST (RichModes, ModeGateFollowsTheBurstEnvelope)
{
    struct Case
    {
        float gate;
        double burst, expected;
    };
    // The expected factor is 1 - gate + gate * min (burst, 1). A half gate with no burst leaves
    // 0.5, a full gate follows the burst, a burst of 3 counts as 1, and a gate of 0 ignores the
    // burst.
    const Case cases[] = {
        { 1.0f, 0.0, 0.0 }, { 1.0f, 0.25, 0.25 }, { 1.0f, 3.0, 1.0 }, { 0.5f, 0.0, 0.5 }, { 0.0f, 0.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        auto sound = quietModes (3);
        setValue (sound, "modeGate", c.gate);
        drum::SoundValues values (sound);
        drum::rich::ModeBank bank (values, 3, simd::activeInstructionSet());
        EXPECT_DOUBLE_EQ (bank.tonal (1.0, 1.0, c.burst, 0), c.expected) << c.gate << " " << c.burst;
    }
}

TEST (RichModes, MetalPartialsAdvanceBeforeTheirFirstSampleAndOnlyWhenSounding)
{
    for (const float metal : { 0.0f, 0.8f })
    {
        auto sound = quietModes (3);
        setValue (sound, "metal", metal);
        setValue (sound, "metalPitch", 1.0f);
        setValue (sound, "metalDec", 100.0f);
        drum::SoundValues values (sound);
        drum::rich::ModeBank bank (values, 3, simd::activeInstructionSet());
        // The modal input is 0, so the result is the metal alone.
        const double first = bank.tonal (0.0, 1.0, 1.0, 0);
        EXPECT_DOUBLE_EQ (first, metal) << "all six squares start at +1";
        // Read after one tonal call: sounding partials have already moved off 0, while with metal
        // at 0 they have not been advanced.
        for (const double phase : bank.metalPhases())
            EXPECT_EQ (phase > 0.0, metal > 0.0);
    }
}

TEST (RichModes, RattleNeedsASoundingFirstMode)
{
    auto sound = quietModes (3);
    setValue (sound, "rattle", 0.8f);
    drum::SoundValues silent (sound);
    drum::rich::ModeBank withoutMode (silent, 3, simd::activeInstructionSet());
    // rattle() reports the factor left by the latest modalSum, so the sum has to be taken first
    // even though its result is not used. With a silent first mode the factor stays at exactly 1.
    withoutMode.modalSum (48, 0.5);
    EXPECT_EQ (withoutMode.rattle(), 1.0);

    setValue (sound, "m1Lvl", 1.0f);
    setValue (sound, "m1Hz", 200.0f);
    drum::SoundValues sounding (sound);
    drum::rich::ModeBank withMode (sounding, 3, simd::activeInstructionSet());
    // Each search starts at the far end, so the first sample replaces at least one of them.
    double lowest = 2.0, highest = 0.0;
    // 480 samples are 10 ms, two cycles of a 200 Hz mode, which gives the factor time to swing
    // both ways. The limits of 0.3 and 1.7 lie just inside 1 - 0.8 and 1 + 0.8, for the rattle of
    // 0.8.
    for (size_t n = 0; n < 480; ++n)
    {
        // The caller supplies the sweep: here it falls from 1 with a time constant of 8 ms.
        withMode.modalSum (n, std::exp (-static_cast<double> (n) / 48000.0 / 0.008));
        lowest = std::min (lowest, withMode.rattle());
        highest = std::max (highest, withMode.rattle());
    }
    EXPECT_LT (lowest, 0.3);
    EXPECT_GT (highest, 1.7);
}

TEST (RichModes, VersionTwoIgnoresBodyDropAndDrawsNoModeNoise)
{
    // Only the modes sound: no noise voice, click, room or texture; two seeds.
    const auto render = [] (int version, float bodyDrop, float seed)
    {
        auto sound = kelvotest::defaultSound (drum::kSnare, version);
        for (const char* id : { "noise", "attack", "room", "floor", "crackle", "coreWidth", "metal", "grit" })
            setValue (sound, id, 0.0f);
        // At 4000 Hz a version 3 mode has the largest share of noise, so a change of seed reaches
        // the samples.
        setValue (sound, "m2Hz", 4000.0f);
        setValue (sound, "m2Lvl", 1.0f);
        setValue (sound, "drop", 0.5f);
        setValue (sound, "bodyDrop", bodyDrop);
        setValue (sound, "seed", seed);
        return drum::render (sound);
    };

    // Version 2 gets a new body drop and a new seed at once, since equal output clears both.
    // Version 3 changes one at a time, so that each difference has a single cause.
    EXPECT_TRUE (kelvotest::sameSamples (render (2, 0.0f, 1.0f), render (2, 1.0f, 2.0f)));
    EXPECT_FALSE (kelvotest::sameSamples (render (3, 0.0f, 1.0f), render (3, 1.0f, 1.0f))) << "body drop bends";
    EXPECT_FALSE (kelvotest::sameSamples (render (3, 0.0f, 1.0f), render (3, 0.0f, 2.0f))) << "mode noise";
}

TEST (RichModes, WithoutDropTheModesKeepTheirPitch)
{
    auto sound = quietModes (3);
    setValue (sound, "m1Hz", 250.0f);
    setValue (sound, "m1Lvl", 1.0f);
    // The long decay keeps the mode sounding up to the second measuring window, 150 to 200 ms in.
    setValue (sound, "m1Dec", 2000.0f);
    setValue (sound, "drop", 0.0f);
    setValue (sound, "bodyDrop", 0.0f);
    drum::SoundValues values (sound);
    drum::rich::ModeBank bank (values, 3, simd::activeInstructionSet());
    std::vector<double> x;
    // 9600 samples are 200 ms, the end of that window. The sweep still runs from 1 down to about
    // 0.04, so a bank that let it bend the pitch with both drops at 0 would miss 250 Hz most in
    // the first window.
    for (size_t n = 0; n < 9600; ++n)
        x.push_back (bank.modalSum (n, std::exp (-static_cast<double> (n) / 48000.0 / 0.06)));
    EXPECT_NEAR (kelvotest::frequencyBetween (x, 0.0, 30.0), 250.0, 0.5);
    EXPECT_NEAR (kelvotest::frequencyBetween (x, 150.0, 200.0), 250.0, 0.5);
}
TEST (RichModes, TonalOfARunIsTonalSampleBySample)
{
    // Metal low and high (its partials wrap often or seldom), with and without the gate, in runs of
    // uneven lengths, one of them longer than the bank takes at once.
    struct Case
    {
        float metal, metalPitch, modeGate;
    };
    const Case cases[] = { { 0.8f, 2.0f, 0.0f }, { 0.5f, 0.5f, 0.7f }, { 0.0f, 1.0f, 1.0f }, { 1.0f, 1.3f, 0.3f } };
    const size_t runs[] = { 1, 240, 37, 600, 240 };
    // Made once outside the loop with a fixed seed: every case gets different input, yet each run
    // of the test gets the same.
    drum::blocks::Random draw (5, simd::activeInstructionSet());
    for (const auto& c : cases)
    {
        auto sound = quietModes (3);
        setValue (sound, "metal", c.metal);
        setValue (sound, "metalPitch", c.metalPitch);
        setValue (sound, "metalDec", 300.0f);
        setValue (sound, "modeGate", c.modeGate);
        drum::SoundValues values (sound);
        // Both banks start from the same values. One is stepped by single samples and the other by
        // runs, and neither sees the other's state.
        drum::rich::ModeBank single (values, 3, simd::activeInstructionSet()),
            run (values, 3, simd::activeInstructionSet());
        size_t first = 0;
        for (const size_t count : runs)
        {
            std::vector<double> modal (count), fade (count), gate (count), out (count);
            for (size_t i = 0; i < count; ++i)
            {
                modal[i] = draw.bipolar();
                fade[i] = draw.uniform();
                // The factor takes some gates above 1, where the burst no longer raises the level:
                // a draw of 0.8 becomes 1.2 and must count as 1.
                gate[i] = 1.5 * draw.uniform();
            }
            run.tonal (first, count, modal.data(), fade.data(), gate.data(), out.data());
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ (out[i], single.tonal (modal[i], fade[i], gate[i], first + i))
                    << c.metal << " sample " << first + i;
            first += count;
        }
        // The partials are square waves, which show only the half of the cycle a phase is in, so
        // equal output could hide phases that have drifted slightly apart. They are therefore
        // compared too.
        EXPECT_EQ (run.metalPhases(), single.metalPhases());
    }
}

TEST (RichModes, ModalSumsOfARunAreTheSumsSampleBySample)
{
    // Six modes at their own pitches, noisy and not, under a falling sweep, and a bank with a silent
    // first mode and gaps between its sounding ones; runs of uneven lengths, one longer than the bank
    // takes at once, in the plain and (where the processor has it) the AVX2 form.
    struct Case
    {
        float levels[6];
    };
    const Case cases[] = { { { 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f } }, { { 0.0f, 0.5f, 0.0f, 0.7f, 0.3f, 0.0f } } };
    const float hz[] = { 180.0f, 333.0f, 1250.0f, 2900.0f, 6100.0f, 11000.0f };
    const size_t runs[] = { 1, 7, 240, 13, 500, 240 };
    for (const auto& c : cases)
        for (const bool wide : { false, true })
        {
            // Without AVX2 the wide form cannot run, so only the plain one is compared.
            if (wide && ! simd::wideLanes())
                continue;
            auto sound = kelvotest::defaultSound (drum::kSnare, 3);
            for (int k = 1; k <= 6; ++k)
            {
                setValue (sound, ("m" + std::to_string (k) + "Hz").c_str(), hz[k - 1]);
                setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), c.levels[k - 1]);
            }
            setValue (sound, "drop", 0.7f);
            setValue (sound, "rattle", 0.5f);
            drum::SoundValues values (sound);
            drum::rich::ModeBank single (values, 3, simd::activeInstructionSet()),
                run (values, 3, simd::activeInstructionSet());
            const auto lanes = wide ? simd::InstructionSet::avx2 : simd::InstructionSet::baseline;
            // Overrides the lane choice made at construction, so that a processor with AVX2 tests
            // the plain form too. Both banks take the same form, as this test compares runs with
            // single samples and not one form with the other.
            single.chooseLanes (lanes);
            run.chooseLanes (lanes);
            size_t first = 0;
            double peak = 0.0;
            for (const size_t count : runs)
            {
                std::vector<double> sweep (count), modal (count), rattles (count);
                // The sweep is worked out from the index since the start, not from the start of
                // the run, so it falls smoothly across run edges.
                for (size_t i = 0; i < count; ++i)
                    sweep[i] = std::exp (-static_cast<double> (first + i) / 48000.0 / 0.01);
                run.modalSums (first, count, sweep.data(), modal.data(), rattles.data());
                for (size_t i = 0; i < count; ++i)
                {
                    // modalSums writes a rattle for each sample, but the single bank keeps only
                    // its latest. The sum for a sample must therefore be taken just before its
                    // rattle is read below.
                    ASSERT_EQ (modal[i], single.modalSum (first + i, sweep[i]))
                        << (wide ? "wide" : "plain") << " sample " << first + i;
                    ASSERT_EQ (rattles[i], single.rattle()) << (wide ? "wide" : "plain") << " sample " << first + i;
                    peak = std::max (peak, std::abs (modal[i]));
                }
                first += count;
            }
            EXPECT_GT (peak, 0.1) << "the modes must sound for the comparison to mean anything";
        }
}

TEST (RichModes, FourLaneAndPairedPhaseStepsGiveTheSameBits)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "this processor has no AVX2";

    // All six modes sounding at their own pitches under a falling sweep, with mode noise and rattle, so
    // a lane that took another's phase, pitch, bend or quarter turn shows in the sum.
    auto sound = kelvotest::defaultSound (drum::kSnare, 3);
    const float hz[] = { 180.0f, 333.0f, 1250.0f, 2900.0f, 6100.0f, 11000.0f };
    for (int k = 1; k <= 6; ++k)
    {
        setValue (sound, ("m" + std::to_string (k) + "Hz").c_str(), hz[k - 1]);
        // The levels run from 0.4 to 0.9, all different, so that swapped lanes change the sum.
        setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), 0.3f + 0.1f * static_cast<float> (k));
    }
    setValue (sound, "drop", 0.7f);
    setValue (sound, "bodyDrop", 0.4f);
    setValue (sound, "rattle", 0.5f);
    drum::SoundValues values (sound);

    drum::rich::ModeBank paired (values, 3, simd::activeInstructionSet()),
        wide (values, 3, simd::activeInstructionSet());
    paired.chooseLanes (simd::InstructionSet::baseline);
    wide.chooseLanes (simd::InstructionSet::avx2);
    // Makes sure that the choice took effect; otherwise the loop could compare one form with
    // itself and pass.
    ASSERT_FALSE (paired.wideLanes());
    ASSERT_TRUE (wide.wideLanes());
    double peak = 0.0;
    for (size_t n = 0; n < 120000; ++n)
    {
        const double sweep = std::exp (-static_cast<double> (n) / 48000.0 / 0.03);
        // The order matters, as rattle() belongs to the modalSum before it. A braced list is
        // evaluated from left to right, which function arguments would not promise.
        const double got[] = { paired.modalSum (n, sweep), paired.rattle() };
        const double wanted[] = { wide.modalSum (n, sweep), wide.rattle() };
        // One comparison covers the sum and the rattle, byte by byte, so even a zero of the other
        // sign fails.
        ASSERT_EQ (std::memcmp (got, wanted, sizeof got), 0) << n;
        peak = std::max (peak, std::abs (got[0]));
    }
    EXPECT_GT (peak, 0.1) << "the modes must sound for the comparison to mean anything";
}
} // namespace
