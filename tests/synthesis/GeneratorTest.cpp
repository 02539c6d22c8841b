/*
 * Tests the generator that makes a new sound from a style, which here means a drum kind, some seed
 * sounds and a box of lower and upper limits for measured features. A call draws from the caller's
 * engine, varies the seeds and ends its search early once a candidate lies inside the box. The
 * tests narrow a style to the point at issue, with a single seed, a boundless box or fixed texture
 * odds, and then look at the values, the name and the engine state that result. Some also render
 * the sound to check its length or its distance from the box.
 */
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
#include "support/MakeNewOdds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using kelvotest::kMakeNewOdds;
using kelvotest::valueOf;

// Keeps the kind's own box and replaces only its seeds, so a test can control what the candidates
// are made from.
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
    // If the prefix is missing this gives an empty string, which then fails the length check.
    const auto digits = name.fromFirstOccurrenceOf (prefix, false, false);
    return name.startsWith (prefix) && digits.length() == 4 && digits.containsOnly ("0123456789") &&
           digits.getIntValue() >= 1000;
}

TEST (Generator, SeedlessFmStyleHandsOverToFreeFm)
{
    const auto seedless = styleOf (drum::kFm, {});
    std::mt19937 a (4242), b (4242);
    const auto generated = drum::generate (seedless, a, kMakeNewOdds);
    const auto free = drum::generateFMFree (b);
    EXPECT_EQ (drum::toRecipe (generated), drum::toRecipe (free));
    // The same next output shows that handing over costs no draw of its own.
    EXPECT_EQ (a(), b());
}

TEST (Generator, SeedlessDrumStyleGivesTheDefaultSoundWithoutADraw)
{
    // -1 is no drum kind at all and has to end the same way: with a default sound and an untouched
    // engine.
    for (int kind : { drum::kKick, drum::kSnare, -1 })
    {
        drum::Style seedless;
        seedless.kind = kind;
        std::mt19937 a (7), b (7);
        const auto sound = drum::generate (seedless, a, kMakeNewOdds);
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
            const auto sound = drum::generate (drum::style (kind), rng, kMakeNewOdds);
            SCOPED_TRACE (sound.name.toStdString());
            ASSERT_EQ (sound.kind, kind);
            EXPECT_TRUE (nameFits (sound.name, kind)) << sound.name;
            const auto& schema = drum::specs (kind, sound.version);
            ASSERT_EQ (sound.values.size(), schema.size());
            for (size_t r = 0; r < schema.size(); ++r)
                EXPECT_TRUE (sound.values[r] >= schema[r].lo && sound.values[r] <= schema[r].hi)
                    << schema[r].id << "=" << sound.values[r];

            // Claps and hats are to come out with loudness normalisation on and the other kinds
            // with it off. Not every schema has to contain this row or the seed row, hence the
            // lookups first.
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
    // These rows may be set apart from the small moves around the seed, so their distance from it
    // says nothing and they are skipped.
    const char* const drawnRows[] = { "loudNorm", "seed",    "coreWidth",  "floor", "floorTone",
                                      "floorLen", "crackle", "crackleLvl", "width", "crackleDecay" };

    std::mt19937 rng (55);
    for (int i = 0; i < 3; ++i)
    {
        const auto sound = drum::generate (single, rng, kMakeNewOdds);
        ASSERT_EQ (sound.values.size(), schema.size());
        for (size_t r = 0; r < schema.size(); ++r)
        {
            // The ids are C strings, so their text is compared; equal ids need not share an
            // address.
            if (std::any_of (std::begin (drawnRows), std::end (drawnRows),
                             [&] (const char* id) { return std::strcmp (id, schema[r].id) == 0; }))
                continue;
            // Measuring in 0..1 terms lets one limit serve rows with different units. A pitch row
            // has a deviation of 2 x 0.35 x 0.02 = 0.014, which puts 0.08 more than five
            // deviations out.
            const float moved = std::abs (drum::rowNormalise (schema[r], sound.values[r]) -
                                          drum::rowNormalise (schema[r], single.seeds.front().values[r]));
            EXPECT_LT (moved, 0.08f) << schema[r].id; // beyond five standard deviations of the pitch rows
        }
    }
}

TEST (Generator, SecondGenerationKicksTakePartAsThirdGeneration)
{
    // One second-generation seed: it is lifted to the third generation with a plain texture, and with
    // no floor drawn the texture rows it keeps stay near the lifted values (the spread of one seed is 0).
    const auto& kicks = drum::style_kick();
    const auto second = std::find_if (kicks.seeds.begin(), kicks.seeds.end(),
                                      [] (const drum::Seed& s) { return s.version == 2; });
    // Without such a seed the iterator would be the end of the list, and dereferencing it below
    // would be undefined, so the test stops here.
    ASSERT_NE (second, kicks.seeds.end());
    const auto style = styleOf (drum::kKick, { *second });
    constexpr drum::TextureOdds kNeverFloor { 1.0, 0.0, 0.0, 0.0, 0.0 };

    std::mt19937 rng (9);
    const auto sound = drum::generate (style, rng, kNeverFloor);
    EXPECT_EQ (sound.kind, drum::kKick);
    ASSERT_EQ (sound.version, 3);
    ASSERT_EQ (sound.values.size(), drum::specs (drum::kKick, 3).size());
    // Rows at 0 have to stay at exactly 0: the small random moves must not switch on a faint floor
    // or crackle.
    for (const char* id : { "floor", "crackle", "crackleLvl", "width" })
        EXPECT_EQ (valueOf (sound, id), 0.0f) << id;
    // The lifted values are 4000, 400 and 0.2. A tenth either way leaves room for the small random
    // move these rows still get.
    EXPECT_NEAR (valueOf (sound, "floorTone"), 4000.0f, 400.0f);
    EXPECT_NEAR (valueOf (sound, "floorLen"), 400.0f, 40.0f);
    EXPECT_NEAR (valueOf (sound, "crackleDecay"), 0.2f, 0.02f);
    const float seed = valueOf (sound, "seed");
    EXPECT_TRUE (seed >= 1.0f && seed == std::floor (seed)) << seed;
}

// One set of texture odds together with the width band and crackle it must lead to. The odds used
// are all 0 or 1, so the outcome does not hinge on the engine's seed.
struct TextureCase
{
    const char* what;
    drum::TextureOdds odds;
    float widthLo, widthHi;
    bool crackle;
};

TEST (Generator, TextureFollowsItsOdds)
{
    // A floor always drawn (never kept from the seed): its level, tone and the crackle and width bands
    // follow the odds.
    const TextureCase cases[] = {
        { "mono, no crackle", { 0.0, 0.0, 1.0, 1.0, 0.0 }, 0.0f, 0.0f, false },
        { "middle width, crackle", { 0.0, 0.0, 0.0, 0.0, 1.0 }, 0.3f, 0.7f, true },
        { "wide, crackle", { 0.0, 0.0, 0.0, 0.0, 0.0 }, 0.8f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        std::mt19937 rng (61);
        const auto sound = drum::generate (drum::style (drum::kSnare), rng, c.odds);
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (valueOf (sound, "floor") >= 0.35f && valueOf (sound, "floor") <= 0.8f) << valueOf (sound, "floor");
        EXPECT_TRUE (valueOf (sound, "floorTone") >= 300.0f && valueOf (sound, "floorTone") <= 12000.0f);
        EXPECT_TRUE (valueOf (sound, "width") >= c.widthLo && valueOf (sound, "width") <= c.widthHi)
            << valueOf (sound, "width");
        // The crackle rate and its level go together: both lie in their bands or both are exactly
        // 0.
        if (c.crackle)
        {
            EXPECT_TRUE (valueOf (sound, "crackle") >= 3.0f && valueOf (sound, "crackle") <= 150.0f);
            EXPECT_TRUE (valueOf (sound, "crackleLvl") >= 0.4f && valueOf (sound, "crackleLvl") <= 0.85f);
        }
        else
        {
            EXPECT_EQ (valueOf (sound, "crackle"), 0.0f);
            EXPECT_EQ (valueOf (sound, "crackleLvl"), 0.0f);
        }
    }
}

// Generator outputs one call consumes: a copy of the starting state is stepped until it matches.
long outputsUsed (const drum::Style& style, unsigned seed, drum::Sound& sound)
{
    std::mt19937 rng (seed), follower (seed);
    sound = drum::generate (style, rng, kMakeNewOdds);
    // The limit ends the search if the follower never reaches the same state. The -1 returned then
    // fails the caller's comparisons instead of passing for a count.
    for (long n = 0; n < 10000000; ++n)
    {
        // Comparing before stepping makes a call that draws nothing count as 0.
        if (follower == rng)
            return n;
        follower();
    }
    return -1;
}

TEST (Generator, ACandidateInsideTheBoxEndsTheSearch)
{
    auto everything = styleOf (drum::kClap, drum::style_clap().seeds);
    // Limits of a million either way are meant to take in whatever a clap can measure, so the
    // first measurable candidate ends the search.
    std::fill (everything.lo.begin(), everything.lo.end(), -1e6);
    std::fill (everything.hi.begin(), everything.hi.end(), 1e6);
    auto unmeasurable = everything;
    // Three limits no longer match the number of measured features, so no candidate can be
    // compared with this box.
    unmeasurable.lo.resize (3);
    unmeasurable.hi.resize (3);

    drum::Sound first, none;
    const long oneAttempt = outputsUsed (everything, 5, first);
    const long allAttempts = outputsUsed (unmeasurable, 5, none);
    ASSERT_GT (oneAttempt, 0);
    // Both runs start from the same engine state. More than eight times the outputs shows that the
    // second went on through many attempts while the first stopped early.
    EXPECT_LT (oneAttempt * 8, allAttempts);
    EXPECT_EQ (first.kind, drum::kClap);

    // With no candidate measurable against its box every attempt is dropped: the default sound comes
    // back, under a new name all the same.
    EXPECT_EQ (none.kind, -1);
    EXPECT_EQ (none.version, 3);
    EXPECT_TRUE (none.values.empty());
    EXPECT_TRUE (nameFits (none.name, drum::kClap)) << none.name;
}

TEST (Generator, NoiseFloorNeverOutlastsTheDrySound)
{
    for (int kind : { drum::kSnare, drum::kClap, drum::kClosedHat, drum::kOpenHat })
    {
        std::mt19937 rng (300 + kind);
        int capped = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto sound = drum::generate (drum::style (kind), rng, kMakeNewOdds);
            // A sound without floor or crackle has no noise length to check. The count at the end
            // makes sure that not every sound was skipped.
            if (! (valueOf (sound, "floor") > 0.0f || valueOf (sound, "crackle") > 0.0f))
                continue;
            // Rendering a copy with both noise sources off shows how long the sound lasts without
            // them.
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
            // 48 samples make a millisecond, so a dry sound that ends at sample 4800 allows a
            // floor of 100 ms. Very short sounds may still have 30 ms, and the 0.01 covers
            // rounding.
            EXPECT_LE (valueOf (sound, "floorLen"), std::max (30.0f, static_cast<float> (last / 48.0) + 0.01f))
                << sound.name;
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
        // A different seed for each kind keeps the kinds from being tested on the same stream of
        // random numbers.
        std::mt19937 rng (900 + kind);
        int near = 0;
        for (int i = 0; i < kSounds; ++i)
        {
            const auto sound = drum::generate (style, rng, kMakeNewOdds);
            // The finished sound is rendered and measured again here, so the test does not rely on
            // what the generator found during its own search.
            near += drum::outsideBox (style, drum::measure (kind, drum::render (sound))) <= kNear ? 1 : 0;
        }
        // With ten sounds this asks for nine, so one sound of a kind may miss its box by more than
        // the limit.
        EXPECT_GE (near, kSounds * 9 / 10) << drum::kindName (kind);
    }
}
} // namespace
