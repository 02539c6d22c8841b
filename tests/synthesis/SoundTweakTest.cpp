#include "synthesis/DrumRecipe.h"
#include "synthesis/Generator.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RowScale.h"
#include "synthesis/SoundTweak.h"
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

const char* const kKeptRows[] = { "loudNorm", "floor",     "floorLen", "crackle", "crackleLvl",
                                  "width",    "coreWidth", "bursts",   "algo" };

drum::Sound generated (int kind, unsigned seed)
{
    std::mt19937 rng (seed);
    return drum::generate (drum::style (kind), rng, kMakeNewOdds);
}

TEST (SoundTweak, KeepsTheChosenRowsAndRedrawsTheSeed)
{
    for (int kind : { drum::kKick, drum::kSnare, drum::kOpenHat, drum::kFm })
    {
        const auto current = generated (kind, 11u + (unsigned) kind);
        std::mt19937 rng (kind);
        const auto tweaked = drum::tweak (drum::style (kind), current, rng);
        SCOPED_TRACE (tweaked.name.toStdString());

        ASSERT_EQ (tweaked.kind, current.kind);
        ASSERT_EQ (tweaked.version, current.version);
        const auto& schema = drum::specs (current.kind, current.version);
        ASSERT_EQ (tweaked.values.size(), schema.size());
        int moved = 0;
        for (size_t r = 0; r < schema.size(); ++r)
        {
            const char* id = schema[r].id;
            if (std::any_of (std::begin (kKeptRows), std::end (kKeptRows),
                             [id] (const char* k) { return std::strcmp (k, id) == 0; }))
                EXPECT_EQ (tweaked.values[r], current.values[r]) << id;
            else if (std::strcmp (id, "seed") == 0)
                EXPECT_TRUE (tweaked.values[r] >= 1.0f && tweaked.values[r] <= 999999.0f &&
                             tweaked.values[r] == std::floor (tweaked.values[r]));
            else
                moved += tweaked.values[r] != current.values[r] ? 1 : 0;
        }
        EXPECT_GT (moved, 5);
        EXPECT_TRUE (tweaked.name.startsWith (juce::String ("Syn ") + drum::kindName (kind) + " "));
        EXPECT_NE (tweaked.name, current.name);
    }
}

TEST (SoundTweak, AFreeFmTweakIsOneSmallStepFromTheCurrentSound)
{
    // A seedless style spreads every row by 0.12: one step moves a value by a normal draw times
    // 0.15 x 0.14 in 0..1 terms, and the first candidate is taken without rendering.
    drum::Style seedless;
    seedless.kind = -1;
    auto current = generated (drum::kFm, 3);
    kelvotest::setValue (current, "decay", 1990.0f);
    const auto& schema = drum::specs (drum::kFm, 1);

    std::mt19937 rng (21);
    const auto tweaked = drum::tweak (seedless, current, rng);
    ASSERT_EQ (tweaked.values.size(), schema.size());
    for (size_t r = 0; r < schema.size(); ++r)
        if (std::strcmp (schema[r].id, "seed") != 0)
            EXPECT_LT (std::abs (drum::rowNormalise (schema[r], tweaked.values[r]) -
                                 drum::rowNormalise (schema[r], current.values[r])),
                       0.13f)
                << schema[r].id;
    EXPECT_LE (valueOf (tweaked, "decay"), 1500.0f);
    EXPECT_LE (valueOf (tweaked, "op3Dec"), 1500.0f);
}

TEST (SoundTweak, SoundsThatDoNotFitComeBackUnchanged)
{
    drum::Style seedless;
    seedless.kind = -1;

    auto shortSnare = kelvotest::defaultSound (drum::kSnare, 3);
    shortSnare.values.pop_back();
    shortSnare.name = "short";
    auto noKind = kelvotest::defaultSound (drum::kSnare, 3);
    noKind.kind = 9;
    noKind.name = "nine";
    auto snare = kelvotest::defaultSound (drum::kSnare, 3);
    snare.name = "mine";

    const std::pair<const drum::Style*, drum::Sound> cases[] = {
        { &drum::style (drum::kSnare), shortSnare },
        { &drum::style (drum::kSnare), noKind },
        { &seedless, snare }, // a drum whose style has no seeds
    };
    for (const auto& [style, sound] : cases)
    {
        std::mt19937 rng (1), untouched (1);
        const auto result = drum::tweak (*style, sound, rng);
        EXPECT_EQ (drum::toRecipe (result), drum::toRecipe (sound)) << sound.name;
        EXPECT_EQ (result.name, sound.name);
        EXPECT_EQ (rng(), untouched());
    }
}

// Generator outputs one tweak consumes: a copy of the starting state is stepped until it matches.
long outputsUsed (const drum::Style& style, const drum::Sound& current, drum::Sound& result)
{
    std::mt19937 rng (8), follower (8);
    result = drum::tweak (style, current, rng);
    for (long n = 0; n < 10000000; ++n)
    {
        if (follower == rng)
            return n;
        follower();
    }
    return -1;
}

TEST (SoundTweak, ACandidateInsideTheBoxEndsTheSearch)
{
    drum::Style everything = drum::style (drum::kClosedHat);
    std::fill (everything.lo.begin(), everything.lo.end(), -1e6);
    std::fill (everything.hi.begin(), everything.hi.end(), 1e6);
    auto unmeasurable = everything;
    unmeasurable.lo.resize (11);
    unmeasurable.hi.resize (11);
    const auto current = generated (drum::kClosedHat, 5);

    drum::Sound first, none;
    const long oneCandidate = outputsUsed (everything, current, first);
    const long allCandidates = outputsUsed (unmeasurable, current, none);
    ASSERT_GT (oneCandidate, 0);
    EXPECT_LT (oneCandidate * 6, allCandidates);
    EXPECT_NE (first.values, current.values);

    // No candidate beat the start: the current values come back under a new name.
    EXPECT_EQ (none.values, current.values);
    EXPECT_NE (none.name, current.name);
    EXPECT_TRUE (none.name.startsWith ("Syn Closed hh "));
}

TEST (SoundTweak, ASoundOfAnotherKindKeepsItsKindUnderThePageStyle)
{
    // The page's kind gives the style and box, the sound's own kind its schema and measurement: a kick
    // measures 11 features against the snare box's 17, so every candidate is dropped and the kick comes
    // back as it was, under a new kick name.
    const auto kick = generated (drum::kKick, 77);
    std::mt19937 rng (4);
    const auto tweaked = drum::tweak (drum::style (drum::kSnare), kick, rng);
    EXPECT_EQ (tweaked.kind, drum::kKick);
    EXPECT_EQ (tweaked.version, kick.version);
    EXPECT_EQ (tweaked.values, kick.values);
    EXPECT_TRUE (tweaked.name.startsWith ("Syn Kick "));

    // Under its own style the same kick does change.
    std::mt19937 again (4);
    EXPECT_NE (drum::tweak (drum::style (drum::kKick), kick, again).values, kick.values);
}
} // namespace
