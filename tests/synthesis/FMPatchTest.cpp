/*
 * Checks how fmPatch turns a drum sound into an FMPatch: which sounds it accepts, how recipe
 * numbers are scaled, and how the algo value becomes a routing. Sounds come either from
 * defaultSound, altered in place, or from recipe text parsed by fromRecipe. Refused sounds are
 * compared with a default-constructed patch.
 */
#include "synthesis/DrumRecipe.h"
#include "synthesis/FMPatch.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::defaultSound;
using kelvotest::setValue;

// A refused sound must leave default values behind as well as a false valid flag; a sample of
// fields stands for the rest.
void expectDefaults (const drum::FMPatch& patch)
{
    const drum::FMPatch defaults;
    EXPECT_FALSE (patch.valid);
    EXPECT_EQ (patch.pitch, defaults.pitch);
    EXPECT_EQ (patch.sweep, defaults.sweep);
    EXPECT_EQ (patch.algo, defaults.algo);
    EXPECT_EQ (patch.opRatio[3], defaults.opRatio[3]);
    EXPECT_EQ (patch.opDecay[1], defaults.opDecay[1]);
    EXPECT_EQ (patch.decay, defaults.decay);
    EXPECT_EQ (patch.lp, defaults.lp);
}

TEST (FMPatch, OnlyConsistentFmSoundsGiveAValidPatch)
{
    // One value too few or too many makes the sound inconsistent, though its kind is still kFm.
    auto shortFm = defaultSound (drum::kFm, 1);
    shortFm.values.pop_back();
    auto longFm = defaultSound (drum::kFm, 1);
    longFm.values.push_back (1.0f);
    drum::Sound none;

    for (const auto& sound : { defaultSound (drum::kKick, 3), defaultSound (drum::kSnare, 2), shortFm, longFm, none })
        expectDefaults (drum::fmPatch (sound));

    // Without this, an fmPatch that refused everything would pass.
    EXPECT_TRUE (drum::fmPatch (defaultSound (drum::kFm, 1)).valid);
}

TEST (FMPatch, RecipeValuesArriveInPatchUnits)
{
    drum::Sound sound;
    // Numbers are chosen so that a missing conversion shows: drop 24 must arrive as 2.0, sweep 30
    // as 0.03 and feedback 1 as 2.5.
    ASSERT_TRUE (drum::fromRecipe ("kvdrum 1\nkind=fm\npitch=220\ndrop=24\nsweep=30\nmodDrop=0.5\nalgo=1\n"
                                   "op2Ratio=1.5\nop2Index=7\nop2Dec=80\nop3Ratio=3\nop3Index=2\nop3Dec=250\n"
                                   "op4Ratio=0.5\nop4Index=1\nop4Dec=12\nindexSus=0.2\nfeedback=1\nc2Lvl=0.7\n"
                                   "decay=900\nshape=0.6\nclick=0.4\nclickHz=3000\nclickDecay=3\ndrive=0.3\n"
                                   "lp=8000\ncoreWidth=0.25\nseed=12.7\n",
                                   sound));
    const auto patch = drum::fmPatch (sound);
    ASSERT_TRUE (patch.valid);
    EXPECT_EQ (patch.pitch, 220.0);
    EXPECT_EQ (patch.drop, 2.0);
    EXPECT_DOUBLE_EQ (patch.sweep, 0.03);
    EXPECT_EQ (patch.modDrop, 0.5);
    EXPECT_EQ (patch.algo, 1);
    // The recipe has no keys for the first operator, so its ratio 1 and zero index and decay are
    // fixed by fmPatch. The recipe's op2 to op4 land at array positions 1 to 3.
    EXPECT_EQ (patch.opRatio[0], 1.0);
    EXPECT_EQ (patch.opIndex[0], 0.0);
    EXPECT_EQ (patch.opDecay[0], 0.0);
    EXPECT_EQ (patch.opRatio[1], 1.5);
    EXPECT_EQ (patch.opRatio[2], 3.0);
    EXPECT_EQ (patch.opRatio[3], 0.5);
    EXPECT_EQ (patch.opIndex[1], 7.0);
    EXPECT_EQ (patch.opIndex[2], 2.0);
    EXPECT_EQ (patch.opIndex[3], 1.0);
    EXPECT_DOUBLE_EQ (patch.opDecay[1], 0.08);
    EXPECT_DOUBLE_EQ (patch.opDecay[2], 0.25);
    EXPECT_DOUBLE_EQ (patch.opDecay[3], 0.012);
    // 0.2 has no exact binary form, so the value is compared at float precision; 0.5 or 0.25 can
    // be compared exactly.
    EXPECT_FLOAT_EQ (static_cast<float> (patch.indexSus), 0.2f);
    EXPECT_EQ (patch.feedback, 2.5);
    EXPECT_FLOAT_EQ (static_cast<float> (patch.c2Lvl), 0.7f);
    EXPECT_DOUBLE_EQ (patch.decay, 0.9);
    EXPECT_FLOAT_EQ (static_cast<float> (patch.shape), 0.6f);
    EXPECT_FLOAT_EQ (static_cast<float> (patch.click), 0.4f);
    EXPECT_EQ (patch.clickHz, 3000.0);
    EXPECT_DOUBLE_EQ (patch.clickDecay, 0.003);
    EXPECT_FLOAT_EQ (static_cast<float> (patch.drive), 0.3f);
    EXPECT_EQ (patch.lp, 8000.0);
    EXPECT_EQ (patch.coreWidth, 0.25);
    // The seed keeps its fraction instead of being cut to 12.
    EXPECT_EQ (patch.seed, 12.7f);
}

TEST (FMPatch, RoutingRoundsHalvesAwayFromZeroAndStaysInRange)
{
    struct Case
    {
        float algo;
        int routing;
    };
    // 2.5 to 3 rules out rounding halves to even, which would give 2. -0.5 rounds away to -1 and
    // is then held at 0, as 7 is held at 3.
    const Case cases[] = { { 1.5f, 2 }, { 2.49f, 2 }, { 0.5f, 1 },  { 0.49f, 0 }, { 2.5f, 3 },
                           { 3.0f, 3 }, { 7.0f, 3 },  { -2.0f, 0 }, { -0.5f, 0 } };
    for (const auto& c : cases)
    {
        auto sound = defaultSound (drum::kFm, 1);
        setValue (sound, "algo", c.algo);
        EXPECT_EQ (drum::fmPatch (sound).algo, c.routing) << c.algo;
    }
}
} // namespace
