/*
 * Checks the free FM generator on 10000 sounds made from one fixed seed. The sounds are generated
 * once, on first use, and shared by the statistical and rule tests, which read the family and the
 * tonal or atonal choice back from the sound's name and then hold the parameter values against
 * that family's rules. Shares are compared with their odds within a tolerance suited to the number
 * of sounds. The last test instead runs two engines from the same state and compares the recipes
 * and the state they end in.
 */
#include "synthesis/DrumRecipe.h"
#include "synthesis/FreeFM.h"
#include "synthesis/ParamSpec.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
using kelvotest::valueOf;

// With this many calls a share of 0.5 has a standard deviation of 0.005, so a tolerance of 0.02 is
// four deviations wide.
constexpr int kCalls = 10000;
constexpr double kHarmonic[] = { 0.5, 1, 2, 3, 4, 5, 6, 8 };
constexpr double kInharmonic[] = { 1.41, 1.73, 2.41, 2.76, 3.14, 3.5, 4.2, 5.4, 7, 9.3, 11.7 };
const char* const kOpRatios[] = { "op2Ratio", "op3Ratio", "op4Ratio" };

// wellFormed is decided last. While it is false the other fields may be empty or only partly
// filled in, so a caller that needs a valid name checks it first.
struct Parsed
{
    std::string family;
    bool atonal = false;
    int number = 0;
    bool wellFormed = false;
};

// "Syn FM <family>[ Atonal] <four digits>"
Parsed parseName (const juce::String& name)
{
    Parsed p;
    auto words = juce::StringArray::fromTokens (name, " ", "");
    // Four words make a tonal name and five an atonal one, as in "Syn FM Donk Atonal 1234".
    if (words.size() < 4 || words.size() > 5 || words[0] != "Syn" || words[1] != "FM")
        return p;
    p.family = words[2].toStdString();
    p.atonal = words.size() == 5;
    if (p.atonal && words[3] != "Atonal")
        return p;
    const auto digits = words[words.size() - 1];
    p.number = digits.getIntValue();
    // The lower limit of 1000 rules out leading zeros, which the length and digit checks would let
    // through: "0123" is four digits but the number 123.
    p.wellFormed = digits.length() == 4 && digits.containsOnly ("0123456789") && p.number >= 1000;
    return p;
}

bool isHarmonic (float ratio)
{
    // Exact equality is intended. The table value is cast to float as the stored ratio is, and a
    // slightly detuned ratio must not pass for a tonal one.
    return std::any_of (std::begin (kHarmonic), std::end (kHarmonic),
                        [ratio] (double h) { return ratio == static_cast<float> (h); });
}

bool isDetunedInharmonic (float ratio)
{
    // An entry covers 3 percent either way, so 1.41 admits about 1.368 to 1.452. The extra 1e-5
    // absorbs float rounding at the ends.
    return std::any_of (std::begin (kInharmonic), std::end (kInharmonic),
                        [ratio] (double r) {
                            return ratio >= static_cast<float> (r * 0.97) - 1e-5f &&
                                   ratio <= static_cast<float> (r * 1.03) + 1e-5f;
                        });
}

// One fixed-seed run of many calls, shared by the tests below.
const std::vector<drum::Sound>& manySounds()
{
    // Initialised on the first call, whichever test makes it. The vector is handed out as const,
    // so the tests cannot affect one another through it.
    static const std::vector<drum::Sound> sounds = []
    {
        std::vector<drum::Sound> all;
        std::mt19937 rng (20240611);
        for (int i = 0; i < kCalls; ++i)
            all.push_back (drum::generateFMFree (rng));
        return all;
    }();
    return sounds;
}

TEST (FreeFM, FamiliesAndAtonalShareComeOutAtTheirOdds)
{
    std::map<std::string, int> families;
    int atonal = 0;
    for (const auto& sound : manySounds())
    {
        const auto parsed = parseName (sound.name);
        ASSERT_TRUE (parsed.wellFormed) << sound.name;
        ++families[parsed.family];
        atonal += parsed.atonal ? 1 : 0;
    }

    const std::map<std::string, double> expected = {
        { "Donk", 0.36 }, { "Pluck", 0.36 }, { "Metal", 0.14 }, { "Zap", 0.07 }, { "Noisy", 0.07 }
    };
    // This has to come before the loop: families[family] adds an entry for a family that never
    // came up and would change the size.
    EXPECT_EQ (families.size(), expected.size());
    for (const auto& [family, share] : expected)
        EXPECT_NEAR (families[family] / double (kCalls), share, 0.02) << family;
    EXPECT_NEAR (atonal / double (kCalls), 0.5, 0.02);
}

TEST (FreeFM, EverySoundIsAConsistentFmRecipeWithItsTextureAtDefaults)
{
    const auto& schema = drum::specs (drum::kFm, 1);
    // For these rows being in range is not enough; they have to equal the schema's default
    // exactly.
    const char* const untouched[] = { "floor",      "floorTone", "floorLen",     "crackle",
                                      "crackleLvl", "width",     "crackleDecay", "loudNorm" };
    int silentCore = 0;
    for (const auto& sound : manySounds())
    {
        ASSERT_EQ (sound.kind, drum::kFm);
        ASSERT_EQ (sound.version, 1);
        ASSERT_EQ (sound.values.size(), schema.size());
        for (size_t i = 0; i < schema.size(); ++i)
            ASSERT_TRUE (sound.values[i] >= schema[i].lo && sound.values[i] <= schema[i].hi)
                << schema[i].id << " in " << sound.name;
        for (const char* id : untouched)
            ASSERT_EQ (valueOf (sound, id), drum::rowDefault (schema[(size_t) drum::findRow (schema, id)])) << id;

        const float seed = valueOf (sound, "seed");
        // A float holds whole numbers exactly up to 2^24, so 999999 survives storage and the
        // comparison with its floor is reliable.
        ASSERT_TRUE (seed >= 1.0f && seed <= 999999.0f && seed == std::floor (seed)) << seed;

        // The core is either exactly mono at 0, in about 15 percent of sounds, or at least 0.4
        // wide. A value in between is an error.
        const float core = valueOf (sound, "coreWidth");
        if (core == 0.0f)
            ++silentCore;
        else
            ASSERT_TRUE (core >= 0.4f && core <= 1.0f) << core;
    }
    EXPECT_NEAR (silentCore / double (kCalls), 0.15, 0.015);
}

TEST (FreeFM, FamilyRulesHold)
{
    int zaps = 0, zapFullModDrop = 0, plucks = 0, pluckNoDrop = 0;
    for (const auto& sound : manySounds())
    {
        const auto family = parseName (sound.name).family;
        const float algo = valueOf (sound, "algo");
        const float pitch = valueOf (sound, "pitch");
        SCOPED_TRACE (sound.name.toStdString());
        if (family == "Donk")
        {
            // algo is a whole number kept in a float, so exact comparison works. The small slack
            // on the pitch limits below allows for rounding at the ends of the range.
            EXPECT_TRUE (algo == 2.0f || algo == 3.0f);
            EXPECT_TRUE (pitch >= 110.0f - 1e-3f && pitch <= 420.0f + 1e-3f);
            EXPECT_TRUE (valueOf (sound, "drop") >= 3.0f && valueOf (sound, "drop") <= 24.0f);
            EXPECT_TRUE (valueOf (sound, "op2Index") >= 2.5f && valueOf (sound, "op2Index") <= 8.0f);
            EXPECT_EQ (valueOf (sound, "modDrop"), 1.0f);
        }
        else if (family == "Pluck")
        {
            ++plucks;
            EXPECT_TRUE (algo == 0.0f || algo == 3.0f);
            EXPECT_TRUE (pitch >= 40.0f - 1e-3f && pitch <= 330.0f + 1e-3f);
            EXPECT_TRUE (valueOf (sound, "decay") >= 200.0f - 1e-3f && valueOf (sound, "decay") <= 1000.0f + 1e-3f);
            pluckNoDrop += valueOf (sound, "drop") == 0.0f ? 1 : 0;
        }
        else if (family == "Metal")
        {
            EXPECT_EQ (algo, 1.0f);
            EXPECT_EQ (valueOf (sound, "op3Index"), 0.0f);
            EXPECT_TRUE (valueOf (sound, "indexSus") <= 0.12f);
            EXPECT_TRUE (valueOf (sound, "c2Lvl") >= 0.4f && valueOf (sound, "c2Lvl") <= 0.9f);
        }
        else if (family == "Zap")
        {
            ++zaps;
            EXPECT_EQ (algo, 0.0f);
            // The fourth operator is out of use in this family: its index is 0 and its decay sits
            // at a fixed 20.
            EXPECT_EQ (valueOf (sound, "op4Index"), 0.0f);
            EXPECT_EQ (valueOf (sound, "op4Dec"), 20.0f);
            EXPECT_TRUE (valueOf (sound, "drop") >= 18.0f);
            zapFullModDrop += valueOf (sound, "modDrop") == 1.0f ? 1 : 0;
        }
        else
        {
            ASSERT_EQ (family, "Noisy");
            EXPECT_TRUE (valueOf (sound, "feedback") >= 0.5f && valueOf (sound, "feedback") <= 1.0f);
            for (const char* id : { "op2Dec", "op3Dec", "op4Dec" })
                EXPECT_TRUE (valueOf (sound, id) >= 10.0f - 1e-4f && valueOf (sound, id) <= 80.0f + 1e-4f) << id;
        }
        // Noisy sounds start at a feedback of 0.5 and the other families stop at 0.3, so the two
        // ranges do not meet.
        if (family != "Noisy")
            EXPECT_LE (valueOf (sound, "feedback"), 0.3f);
        // Metal alone varies these two rows; elsewhere they hold fixed values.
        if (family != "Metal")
        {
            EXPECT_EQ (valueOf (sound, "indexSus"), 0.0f);
            EXPECT_EQ (valueOf (sound, "c2Lvl"), 0.5f);
        }
    }
    // About 700 sounds are zaps and 3600 are plucks, which gives standard deviations near 0.019
    // and 0.008. Both tolerances are a little under four of them.
    EXPECT_NEAR (zapFullModDrop / double (zaps), 0.5, 0.07);
    EXPECT_NEAR (pluckNoDrop / double (plucks), 0.4, 0.03);
}

TEST (FreeFM, TonalRatiosAreTableEntriesAndAtonalOnesDetunedEntries)
{
    int atonalExact = 0, atonalRatios = 0;
    std::map<float, int> pluckOp2;
    for (const auto& sound : manySounds())
    {
        const bool atonal = parseName (sound.name).atonal;
        for (const char* id : kOpRatios)
        {
            const float ratio = valueOf (sound, id);
            if (! atonal)
            {
                ASSERT_TRUE (isHarmonic (ratio)) << id << " " << ratio << " in " << sound.name;
                // Comparing addresses is enough, as id is itself taken from kOpRatios. An id from
                // elsewhere would need a string comparison.
                if (parseName (sound.name).family == "Pluck" && id == kOpRatios[0])
                    ++pluckOp2[ratio];
            }
            else
            {
                ++atonalRatios;
                // After 40 misses the picker falls back to the window's low bound, a plain number.
                const bool fallback = ratio == 0.5f || ratio == 1.0f || ratio == 2.5f || ratio == 3.0f;
                ASSERT_TRUE (isDetunedInharmonic (ratio) || fallback) << id << " " << ratio << " in " << sound.name;
                // No harmonic ratio lies within 3 percent of an inharmonic entry; 3, for example,
                // falls between 2.843 and 3.046. This therefore counts the fallbacks, which have
                // to stay below one ratio in fifty.
                atonalExact += isHarmonic (ratio) || fallback ? 1 : 0;
            }
        }
    }
    EXPECT_LT (atonalExact, atonalRatios / 50);
    // 1 and 2 stand twice in the table: in the window 0.5 to 3 both ends are taken and 1 and 2 come up
    // about twice as often as 0.5 or 3.
    EXPECT_EQ (pluckOp2.size(), 4u);
    EXPECT_GT (pluckOp2[0.5f], 0);
    // Roughly 1800 plucks are tonal, so about 600 should have ratio 1 and 300 ratio 3. Asking for
    // one and a half times as many leaves room for scatter.
    EXPECT_GT (pluckOp2[1.0f], pluckOp2[3.0f] * 3 / 2);
    EXPECT_GT (pluckOp2[2.0f], pluckOp2[0.5f] * 3 / 2);
}

TEST (FreeFM, SameGeneratorStateGivesTheSameSound)
{
    std::mt19937 a (77), b (77);
    for (int i = 0; i < 50; ++i)
    {
        const auto first = drum::generateFMFree (a);
        const auto second = drum::generateFMFree (b);
        ASSERT_EQ (drum::toRecipe (first), drum::toRecipe (second));
    }
    // Equal next outputs show that both engines have advanced by the same number of draws.
    EXPECT_EQ (a(), b());
}
} // namespace
