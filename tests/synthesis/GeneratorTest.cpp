#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/BoxDistance.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/FreeFM.h"
#include "synthesis/Generator.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RowScale.h"
#include "synthesis/Style.h"
#include "synthesis/StyleForKind.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using kelvotest::valueOf;

constexpr drum::TextureOdds kOdds { 0.45, 0.5, 0.4, 0.3, 0.2 };

drum::Style styleOf (int kind, std::vector<drum::Seed> seeds)
{
    drum::Style s;
    s.kind = kind;
    s.seeds = std::move (seeds);
    s.lo = drum::style (kind).lo;
    s.hi = drum::style (kind).hi;
    return s;
}

bool nameFits (const juce::String& name, int kind)
{
    const juce::String prefix = juce::String ("Syn ") + drum::kindName (kind) + " ";
    const auto digits = name.fromFirstOccurrenceOf (prefix, false, false);
    return name.startsWith (prefix) && digits.length() == 4 && digits.containsOnly ("0123456789") && digits.getIntValue() >= 1000;
}

TEST (Generator, SeedlessFmStyleHandsOverToFreeFm)
{
    const auto seedless = styleOf (drum::kFm, {});
    std::mt19937 a (4242), b (4242);
    const auto generated = drum::generate (seedless, a, kOdds);
    const auto free = drum::generateFMFree (b);
    EXPECT_EQ (drum::toRecipe (generated), drum::toRecipe (free));
    EXPECT_EQ (a(), b());
}

TEST (Generator, SeedlessDrumStyleGivesTheDefaultSoundWithoutADraw)
{
    for (int kind : { drum::kKick, drum::kSnare, -1 })
    {
        drum::Style seedless;
        seedless.kind = kind;
        std::mt19937 a (7), b (7);
        const auto sound = drum::generate (seedless, a, kOdds);
        EXPECT_EQ (sound.kind, -1);
        EXPECT_EQ (sound.version, 3);
        EXPECT_TRUE (sound.values.empty());
        EXPECT_TRUE (sound.name.isEmpty());
        EXPECT_EQ (a(), b());
    }
}

TEST (Generator, EveryKindGivesANamedSoundInsideItsRanges)
{
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        std::mt19937 rng (100 + kind);
        for (int i = 0; i < 3; ++i)
        {
            const auto sound = drum::generate (drum::style (kind), rng, kOdds);
            SCOPED_TRACE (sound.name.toStdString());
            ASSERT_EQ (sound.kind, kind);
            EXPECT_TRUE (nameFits (sound.name, kind)) << sound.name;
            const auto& schema = drum::specs (kind, sound.version);
            ASSERT_EQ (sound.values.size(), schema.size());
            for (size_t r = 0; r < schema.size(); ++r)
                EXPECT_TRUE (sound.values[r] >= schema[r].lo && sound.values[r] <= schema[r].hi) << schema[r].id << "=" << sound.values[r];

            const float loud = kind == drum::kClap || kind == drum::kClosedHat || kind == drum::kOpenHat ? 1.0f : 0.0f;
            if (drum::findRow (schema, "loudNorm") >= 0)
                EXPECT_EQ (valueOf (sound, "loudNorm"), loud);
            if (drum::findRow (schema, "seed") >= 0)
            {
                const float seed = valueOf (sound, "seed");
                EXPECT_TRUE (seed >= 1.0f && seed == std::floor (seed)) << seed;
            }
        }
    }
}

TEST (Generator, ASingleSeedVariesOnlySlightlyAroundItself)
{
    // One seed: base and partner are the same seed and every row's spread is 0, so values move by a
    // normal draw times 0.35 x 0.02 (twice that on pitch rows) in 0..1 terms.
    const auto& snares = drum::style_snare();
    const auto single = styleOf (drum::kSnare, { snares.seeds.front() });
    const auto& schema = drum::specs (drum::kSnare, single.seeds.front().version);
    const char* const drawnRows[] = { "loudNorm", "seed", "coreWidth", "floor", "floorTone", "floorLen", "crackle", "crackleLvl", "width", "crackleDecay" };

    std::mt19937 rng (55);
    for (int i = 0; i < 3; ++i)
    {
        const auto sound = drum::generate (single, rng, kOdds);
        ASSERT_EQ (sound.values.size(), schema.size());
        for (size_t r = 0; r < schema.size(); ++r)
        {
            if (std::any_of (std::begin (drawnRows), std::end (drawnRows), [&] (const char* id) { return std::strcmp (id, schema[r].id) == 0; }))
                continue;
            const float moved = std::abs (drum::rowNormalise (schema[r], sound.values[r]) - drum::rowNormalise (schema[r], single.seeds.front().values[r]));
            EXPECT_LT (moved, 0.08f) << schema[r].id;   // beyond five standard deviations of the pitch rows
        }
    }
}

TEST (Generator, SecondGenerationKicksTakePartAsThirdGeneration)
{
    const auto& kicks = drum::style_kick();
    std::vector<drum::Seed> second;
    for (const auto& seed : kicks.seeds)
        if (seed.version == 2)
            second.push_back (seed);
    ASSERT_FALSE (second.empty());
    const auto style = styleOf (drum::kKick, second);

    std::mt19937 rng (9);
    const auto sound = drum::generate (style, rng, kOdds);
    EXPECT_EQ (sound.kind, drum::kKick);
    EXPECT_EQ (sound.version, 3);
    EXPECT_EQ (sound.values.size(), drum::specs (drum::kKick, 3).size());
}

TEST (Generator, NoiseFloorNeverOutlastsTheDrySound)
{
    for (int kind : { drum::kSnare, drum::kClap, drum::kClosedHat, drum::kOpenHat })
    {
        std::mt19937 rng (300 + kind);
        int capped = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto sound = drum::generate (drum::style (kind), rng, kOdds);
            if (! (valueOf (sound, "floor") > 0.0f || valueOf (sound, "crackle") > 0.0f))
                continue;
            auto dry = sound;
            kelvotest::setValue (dry, "floor", 0.0f);
            kelvotest::setValue (dry, "crackle", 0.0f);
            const auto buffer = drum::render (dry);
            float peak = buffer.getMagnitude (0, buffer.getNumSamples());
            int last = 0;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 1; s < buffer.getNumSamples(); ++s)
                    if (std::abs (buffer.getSample (ch, s)) > 0.00316f * peak)
                        last = std::max (last, s);
            EXPECT_LE (valueOf (sound, "floorLen"), std::max (30.0f, static_cast<float> (last / 48.0) + 0.01f)) << sound.name;
            ++capped;
        }
        EXPECT_GT (capped, 0) << drum::kindName (kind);
    }
}
} // namespace

namespace
{
TEST (Generator, NearlyEverySoundOfEveryStyleLandsInOrNearItsBox)
{
    // Near: the summed excess over the widened box is at most half a box width.
    constexpr double kNear = 0.5;
    constexpr int kSounds = 10;
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        const auto& style = drum::style (kind);
        std::mt19937 rng (900 + kind);
        int near = 0;
        for (int i = 0; i < kSounds; ++i)
        {
            const auto sound = drum::generate (style, rng, kOdds);
            near += drum::outsideBox (style, drum::measure (kind, drum::render (sound))) <= kNear ? 1 : 0;
        }
        EXPECT_GE (near, kSounds * 9 / 10) << drum::kindName (kind);
    }
}
} // namespace
