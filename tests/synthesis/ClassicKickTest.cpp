/*
 * Checks the classic kick across its generations, mostly on raw samples taken before finishing,
 * where levels and pitch can be measured in windows of milliseconds. Tests strip a sound down to
 * the part in question, or render two sounds that differ in a few values and compare the channels.
 * A sound's version selects the generation, and later generations have values that earlier ones
 * lack, so helpers set those only where they exist. The last test renders each sound at whole and
 * at audible length and compares the two after finishing.
 */
#include "synthesis/ClassicKick.h"
#include "synthesis/Finishing.h"
#include "synthesis/Texture.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
using kelvotest::peakBetween;
using kelvotest::Raw;
using kelvotest::setValue;

// The renderer sizes both vectors itself and leaves the right one empty for a mono sound, so
// callers test raw.right.empty() before they use it.
Raw renderRaw (const drum::Sound& sound)
{
    Raw raw;
    drum::renderClassicKick (sound, raw.left, raw.right);
    return raw;
}

// A bare kick of a generation: the swept sine alone, undriven (k = 1), with no click, sub, noise, grit
// or texture, and the tone filter wide open.
drum::Sound bareKick (int version)
{
    auto sound = kelvotest::defaultSound (drum::kKick, version);
    for (const char* id : { "click", "sub", "drive", "grit" })
        setValue (sound, id, 0.0f);
    setValue (sound, "tone", 18000.0f);
    // With start equal to end the pitch stays at 100 Hz, so a window of 10 ms holds one full cycle
    // and its peak follows the envelope and not the phase.
    setValue (sound, "start", 100.0f);
    setValue (sound, "end", 100.0f);
    // Noise is there from version 2 on, and floor, crackle, width and seed from version 3 on.
    if (version >= 2)
        setValue (sound, "noise", 0.0f);
    if (version >= 3)
        for (const char* id : { "floor", "crackle", "width", "seed" })
            setValue (sound, id, 0.0f);
    return sound;
}

TEST (ClassicKick, EveryGenerationRendersTwoAndAHalfSecondsMonoWithoutWidth)
{
    // 0 lies below the first generation and 7 above the third; both must still render at full
    // length.
    for (int version : { 0, 1, 2, 3, 7 })
    {
        const auto raw = renderRaw (bareKick (version));
        EXPECT_EQ (raw.left.size(), 120000u) << version;
        EXPECT_TRUE (raw.right.empty()) << version;
    }
}

TEST (ClassicKick, FirstGenerationHoldsFullLevelThenFallsSixtyDecibelsInItsDecay)
{
    for (const float hold : { 0.0f, 100.0f })
    {
        auto sound = bareKick (1);
        setValue (sound, "hold", hold);
        setValue (sound, "decay", 40.0f);
        const auto raw = renderRaw (sound);
        const double loudest = peakBetween (raw.left, 0.0, 200.0);

        // A fall of 60 dB spread evenly over 40 ms is 1.5 dB per ms. Without a hold, 20 ms
        // therefore cost 30 dB, a factor of about 32, well past the factor of ten asked for here.
        if (hold > 0.0f)
            EXPECT_GT (peakBetween (raw.left, 80.0, 100.0), 0.97 * loudest) << "still held just before 100 ms";
        else
            EXPECT_LT (peakBetween (raw.left, 20.0, 30.0), 0.1 * peakBetween (raw.left, 0.0, 10.0)) << "no hold";

        // 60 dB down once the decay has run after the hold (small signals come out of the undriven
        // stage 1.31 times louder).
        const double tail = peakBetween (raw.left, hold + 40.0, hold + 50.0);
        // 60 dB down is 0.001, and 1.31 times that is 0.00131, just inside the upper limit. The
        // lower limit catches a decay that is cut off or runs far too fast.
        EXPECT_LT (tail, 1.4e-3 * loudest) << hold;
        EXPECT_GT (tail, 1e-4 * loudest) << hold;
    }
}

TEST (ClassicKick, ShapedDecayReachesSixtyDecibelsDownAtTheDecayTimeWhateverTheShape)
{
    double halfway[2] = {};
    for (const float shape : { 0.0f, 0.5f, 1.0f })
    {
        auto sound = bareKick (2);
        setValue (sound, "shape", shape);
        setValue (sound, "decay", 200.0f);
        const auto raw = renderRaw (sound);
        const double loudest = peakBetween (raw.left, 0.0, 50.0);
        // One full 100 Hz cycle centred on the decay time of 200 ms. The limits below lie on both
        // sides of 0.001, which is 60 dB down.
        const double atDecay = peakBetween (raw.left, 195.0, 205.0);
        EXPECT_GT (atDecay, 4e-4 * loudest) << shape;
        EXPECT_LT (atDecay, 3e-3 * loudest) << shape;
        // Element 0 takes shape 0 and element 1 takes shape 1. The middle shape is checked only at
        // its decay time.
        if (shape != 0.5f)
            halfway[shape > 0.5f ? 1 : 0] = peakBetween (raw.left, 95.0, 105.0) / loudest;
    }
    EXPECT_GT (halfway[1], 10.0 * halfway[0]) << "shape 1 holds, shape 0 falls fast and lingers";
}

TEST (ClassicKick, PitchSweepsFromStartToEnd)
{
    struct Case
    {
        float sweepMs;
        // A limit of 0 selects the other check: the early pitch is then expected at the end
        // frequency already.
        double earlyFromMs, earlyToMs, earlyAboveHz;
    };
    const Case cases[] = {
        { 10.0f, 0.5, 4.0, 250.0 }, // still near 400 Hz early on
        { 0.0f, 1.0, 40.0, 0.0 },   // the 0.1 ms floor: at the end pitch almost at once
    };
    for (const auto& c : cases)
    {
        auto sound = bareKick (2);
        setValue (sound, "start", 400.0f);
        setValue (sound, "end", 50.0f);
        setValue (sound, "sweep", c.sweepMs);
        // The long decay and shape 1 keep the level up to 300 ms, so that the late pitch is
        // measured on a strong signal.
        setValue (sound, "decay", 2000.0f);
        setValue (sound, "shape", 1.0f);
        const auto raw = renderRaw (sound);

        // This window starts long after either sweep is over and holds 7.5 cycles at 50 Hz.
        EXPECT_NEAR (kelvotest::frequencyBetween (raw.left, 150.0, 300.0), 50.0, 1.0) << c.sweepMs;
        const double early = kelvotest::frequencyBetween (raw.left, c.earlyFromMs, c.earlyToMs);
        if (c.earlyAboveHz > 0.0)
            EXPECT_GT (early, c.earlyAboveHz);
        else
            EXPECT_NEAR (early, 50.0, 2.0);
    }
}

TEST (ClassicKick, SecondAndThirdGenerationShareTheirNoiseWithoutASeed)
{
    auto second = kelvotest::defaultSound (drum::kKick, 2);
    setValue (second, "click", 0.9f);
    setValue (second, "noise", 0.7f);
    auto third = kelvotest::defaultSound (drum::kKick, 3);
    // This relies on the third generation keeping the second's values first and in the same order.
    // Only the added values then need setting, and third.values must be at least as long as
    // second.values.
    std::copy (second.values.begin(), second.values.end(), third.values.begin());
    for (const char* id : { "floor", "crackle", "width", "seed" })
        setValue (third, id, 0.0f);

    EXPECT_EQ (renderRaw (third).left, renderRaw (second).left);

    setValue (third, "seed", 7.0f);
    EXPECT_NE (renderRaw (third).left, renderRaw (second).left) << "a seed moves the click and noise";
}

TEST (ClassicKick, WidthGivesTheThirdGenerationItsOwnRightFloorAndCrackle)
{
    auto sound = kelvotest::defaultSound (drum::kKick, 3);
    setValue (sound, "floor", 0.7f);
    setValue (sound, "crackle", 60.0f);
    setValue (sound, "crackleLvl", 0.7f);
    setValue (sound, "seed", 3.0f);
    setValue (sound, "grit", 0.0f);
    setValue (sound, "floorLen", 200.0f);

    setValue (sound, "width", 0.0f);
    const auto mono = renderRaw (sound);
    EXPECT_TRUE (mono.right.empty());

    setValue (sound, "width", 1.0f);
    const auto wide = renderRaw (sound);
    ASSERT_EQ (wide.right.size(), wide.left.size());
    EXPECT_EQ (wide.left, mono.left) << "the left channel does not depend on the width";
    EXPECT_NE (wide.right, wide.left);

    // The channels differ inside the 200 ms floor window; after it only the fading crackles remain.
    std::vector<double> difference (wide.left.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = wide.right[i] - wide.left[i];
    EXPECT_GT (peakBetween (difference, 20.0, 150.0), 1e-4);
    EXPECT_LT (peakBetween (difference, 400.0, 2500.0), 1e-9);

    // Here the width alone is enough for two channels, unlike in the noisy kinds, which stay mono
    // without floor or crackle.
    setValue (sound, "floor", 0.0f);
    setValue (sound, "crackle", 0.0f);
    setValue (sound, "width", 0.5f);
    const auto plain = renderRaw (sound);
    EXPECT_EQ (plain.right, plain.left) << "width without floor or crackle: two equal channels";
}

TEST (ClassicKick, ThirdGenerationLaysTheSameTextureAsTheTextureLayer)
{
    // The kick's floor and crackle come from the same generators and formulas as drum::addTexture: what
    // the texture adds to the kick equals the texture laid over silence, sample for sample.
    auto sound = kelvotest::defaultSound (drum::kKick, 3);
    // Grit would round kick and texture together, and subtracting the bare kick would then no
    // longer leave the texture alone.
    setValue (sound, "grit", 0.0f);
    setValue (sound, "seed", 11.0f);
    setValue (sound, "width", 0.6f);
    setValue (sound, "floorLen", 250.0f);
    setValue (sound, "floorTone", 3000.0f);
    setValue (sound, "crackleDecay", 2.0f);

    struct Case
    {
        float floor, crackle;
    };
    for (const auto& c : { Case { 0.8f, 0.0f }, Case { 0.0f, 90.0f }, Case { 0.6f, 150.0f } })
    {
        setValue (sound, "floor", c.floor);
        setValue (sound, "crackle", c.crackle);
        setValue (sound, "crackleLvl", 0.8f);
        const auto textured = renderRaw (sound);

        // The copy keeps width 0.6, so the bare kick still has a right channel to subtract.
        auto bare = sound;
        setValue (bare, "floor", 0.0f);
        setValue (bare, "crackle", 0.0f);
        const auto kick = renderRaw (bare);

        std::vector<double> left (kick.left.size(), 0.0), right (kick.left.size(), 0.0);
        // addTexture gets a pointer to the floor's value and finds the other texture values behind
        // it, so their order in the sound matters.
        drum::addTexture (left, right, &sound.values[static_cast<size_t> (kelvotest::rowOf (sound, "floor"))], 48000.0,
                          kelvotest::valueOf (sound, "seed"), simd::activeInstructionSet());

        ASSERT_EQ (textured.right.size(), left.size());
        double peak = 0.0, worst = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            worst = std::max ({ worst, std::abs (textured.left[i] - kick.left[i] - left[i]),
                                std::abs (textured.right[i] - kick.right[i] - right[i]) });
        }
        // Guards against an empty proof: if the texture were silent, there would be nothing to
        // compare.
        EXPECT_GT (peak, 1e-4) << c.floor << " " << c.crackle;
        // Adding the texture to the kick and subtracting the kick again rounds in double
        // precision, so a tiny tolerance replaces exact equality.
        EXPECT_LT (worst, 1e-12) << c.floor << " " << c.crackle;
    }
}

TEST (ClassicKick, FullGritHoldsEveryFifthSampleOnASixtyFourthGrid)
{
    for (int version : { 1, 3 })
    {
        auto sound = kelvotest::defaultSound (drum::kKick, version);
        setValue (sound, "grit", 1.0f);
        // Full width gives the third generation a right channel, so the grid is checked there too.
        // The first generation is mono, and its empty right vector is skipped below.
        if (version == 3)
            setValue (sound, "width", 1.0f);
        const auto raw = renderRaw (sound);
        for (const auto* x : { &raw.left, &raw.right })
        {
            if (x->empty())
                continue;
            for (size_t n = 0; n + 5 <= x->size(); n += 5)
            {
                const double held = (*x)[n];
                // A value on the grid becomes whole when multiplied by 64, as 0.328125 gives 21.
                // Scaling by a power of two is exact, so no tolerance is needed.
                ASSERT_EQ (held * 64.0, std::round (held * 64.0)) << n;
                for (size_t k = 1; k < 5; ++k)
                    ASSERT_EQ ((*x)[n + k], held) << n + k;
            }
        }
        EXPECT_NE (raw.left[0], raw.left[5 * 200]) << "the held values follow the sound";
    }
}

TEST (ClassicKick, VersionsAboveThreeRenderAsTheThirdGeneration)
{
    auto third = kelvotest::defaultSound (drum::kKick, 3);
    setValue (third, "width", 0.6f);
    setValue (third, "seed", 11.0f);
    auto seventh = third;
    // Only the number changes and the values stay, so equal output shows that 7 reads them just as
    // 3 does.
    seventh.version = 7;
    const auto a = renderRaw (third), b = renderRaw (seventh);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}
} // namespace

TEST (ClassicKick, AudibleLengthFinishesExactlyLikeTheWholeRender)
{
    // Stopping early must leave the finished sound untouched to the last bit: the bound on what could
    // still come has to hold for long tails, ringing tone filters, hard drive, coarse grit, late crackles
    // and wide textures alike.
    struct Setting
    {
        const char* id;
        float value;
    };
    struct Case
    {
        int version;
        std::vector<Setting> settings;
        // True when the last nonzero sample lies in the first half, before 60000 samples or 1.25
        // s.
        bool stopsEarly;
    };
    // Rows marked false sound too long for that. A hold of 250 ms and a decay of 2000 ms reach
    // 2.25 s, and with a floorLen of 2000 ms crackles can come late in a 2 s window.
    const Case cases[] = {
        { 1, {}, true },
        { 1, { { "hold", 250.0f }, { "decay", 2000.0f }, { "subDecay", 2500.0f }, { "sub", 1.0f } }, false },
        { 1,
          { { "tone", 500.0f }, { "drive", 1.0f }, { "click", 1.0f }, { "clickHz", 800.0f }, { "grit", 0.7f } },
          true },
        { 2, {}, true },
        { 2,
          { { "shape", 1.0f },
            { "decay", 900.0f },
            { "noise", 1.0f },
            { "noiseDecay", 600.0f },
            { "noiseHz", 150.0f } },
          true },
        { 2, { { "shape", 0.0f }, { "decay", 40.0f }, { "sub", 0.0f }, { "grit", 1.0f } }, true },
        { 3, {}, true },
        { 3,
          { { "floor", 0.9f },
            { "floorLen", 400.0f },
            { "crackle", 150.0f },
            { "crackleLvl", 1.0f },
            { "crackleDecay", 4.0f },
            { "width", 1.0f },
            { "seed", 4242.0f } },
          true },
        { 3,
          { { "floor", 0.0f },
            { "crackle", 60.0f },
            { "crackleLvl", 0.3f },
            { "floorLen", 2000.0f },
            { "decay", 60.0f } },
          false },
        { 3, { { "width", 0.5f }, { "grit", 0.3f }, { "tone", 700.0f }, { "drive", 0.8f }, { "seed", 77.0f } }, true },
    };

    for (size_t c = 0; c < std::size (cases); ++c)
    {
        auto sound = kelvotest::defaultSound (drum::kKick, cases[c].version);
        // Set before the row's own values, so that only rows naming a floor have one. The other
        // way round, this would undo them.
        if (cases[c].version >= 3)
            setValue (sound, "floor", 0.0f);
        for (const auto& s : cases[c].settings)
            setValue (sound, s.id, s.value);

        Raw whole, audible;
        // Both lengths must return vectors of the same size; the audible one only leaves the part
        // after its stop at 0.
        drum::renderClassicKick (sound, whole.left, whole.right, drum::KickLength::whole);
        drum::renderClassicKick (sound, audible.left, audible.right, drum::KickLength::audible);
        ASSERT_EQ (audible.left.size(), whole.left.size()) << c;
        ASSERT_EQ (audible.right.size(), whole.right.size()) << c;

        size_t made = 0;
        for (size_t i = 0; i < audible.left.size(); ++i)
            if (audible.left[i] != 0.0)
                made = i + 1;
        // The comparison works both ways: a short sound has to stop early, and a long one must
        // not.
        EXPECT_EQ (made < audible.left.size() / 2, cases[c].stopsEarly) << c << ": stopped after " << made;

        // The raw vectors may differ in the faint tail that was left out. The promise covers only
        // the finished buffers, so these are compared.
        const auto a = drum::finish (whole.left, whole.right);
        const auto b = drum::finish (audible.left, audible.right);
        ASSERT_GT (a.getNumSamples(), 0) << c;
        ASSERT_EQ (b.getNumChannels(), a.getNumChannels()) << c;
        ASSERT_EQ (b.getNumSamples(), a.getNumSamples()) << c;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            EXPECT_EQ (0, std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch),
                                       sizeof (float) * static_cast<size_t> (a.getNumSamples())))
                << c << " channel " << ch;
    }
}
