/*
 * Pins down the parameter row lists that drum::specs returns for a kind and version: how many
 * rows, in what order, with which ranges, scales and defaults. The tests start from the choice of
 * a list, then walk the lists row by row, and end with the helpers that turn a row into a value or
 * an id into an index. Position matters as much as the id, because a sound's values line up with
 * the rows by index.
 */
#include "synthesis/ParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{
using drum::ParamSpec;
using Rows = std::vector<ParamSpec>;

struct SchemaChoice
{
    int kind, version;
    size_t rows;
};

TEST (ParamSchemas, KindAndVersionChooseTheListAndItsRowCount)
{
    // Versions clamp at both ends: kind 0 has 12 rows up to version 1, 15 at version 2 and 23 from
    // 3 on. Kinds 1 to 4 have their own lists up to version 1 and share 73 rows from version 2.
    // Unknown kinds such as -1 and 6 get those 73 rows too, and are empty only below version 2.
    const SchemaChoice cases[] = {
        { 0, -5, 12 }, { 0, 0, 12 },  { 0, 1, 12 },  { 0, 2, 15 }, { 0, 3, 23 }, { 0, 7, 23 },
        { 5, 0, 34 },  { 5, 1, 34 },  { 5, 2, 34 },  { 5, 3, 34 }, { 1, 1, 26 }, { 1, 0, 26 },
        { 2, 1, 23 },  { 3, 1, 21 },  { 4, -3, 21 }, { 1, 2, 73 }, { 2, 3, 73 }, { 4, 3, 73 },
        { 3, 9, 73 },  { -1, 2, 73 }, { 6, 2, 73 },  { -1, 1, 0 }, { 6, 0, 0 },  { 17, -4, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drum::specs (c.kind, c.version).size(), c.rows) << "kind " << c.kind << " version " << c.version;
}

TEST (ParamSchemas, EqualChoicesShareOneListObject)
{
    // Comparing addresses instead of contents proves that both calls return a reference to one
    // lasting object, not to a fresh copy.
    EXPECT_EQ (&drum::specs (0, 3), &drum::specs (0, 3));
    EXPECT_EQ (&drum::specs (0, 0), &drum::specs (0, -5));
    EXPECT_EQ (&drum::specs (0, 3), &drum::specs (0, 7));
    EXPECT_EQ (&drum::specs (5, 1), &drum::specs (5, 3));
    EXPECT_EQ (&drum::specs (5, 1), &drum::fmSpecs());
    EXPECT_EQ (&drum::specs (1, 2), &drum::specs (4, 3));
    EXPECT_EQ (&drum::specs (-1, 2), &drum::richSpecs());
    EXPECT_EQ (&drum::specs (3, 1), &drum::noisySpecs (3));
    EXPECT_EQ (&drum::specs (-1, 1), &drum::specs (6, 0));
    EXPECT_NE (&drum::specs (3, 1), &drum::specs (4, 1));
    EXPECT_NE (&drum::specs (0, 2), &drum::specs (0, 3));
}

TEST (ParamSchemas, EveryRowIsWellFormed)
{
    const Rows* lists[] = { &drum::specs (0, 1),   &drum::specs (0, 2),   &drum::specs (0, 3),   &drum::fmSpecs(),
                            &drum::richSpecs(),    &drum::noisySpecs (1), &drum::noisySpecs (2), &drum::noisySpecs (3),
                            &drum::noisySpecs (4), &drum::textureSpecs() };
    for (const auto* list : lists)
    {
        std::set<std::string> ids;
        for (const auto& row : *list)
        {
            SCOPED_TRACE (row.id);
            // insert reports false for an id already in the set; findRow returns a single index,
            // so it could never reach a second row of that name.
            EXPECT_TRUE (ids.insert (row.id).second) << "repeated id";
            EXPECT_LT (row.lo, row.hi);
            // A logarithmic scale works with the ratio hi / lo, which needs a lower end above
            // zero.
            if (row.log)
                EXPECT_GT (row.lo, 0.0f);
            if (drum::hasDefault (row))
            {
                EXPECT_GE (row.def, row.lo);
                EXPECT_LE (row.def, row.hi);
            }
        }
    }
}

void expectSameRows (const Rows& list, size_t from, const Rows& expected)
{
    // ASSERT leaves only this helper, before an index past the end is read; the calling test goes
    // on with its next check.
    ASSERT_GE (list.size(), from + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = list[from + i];
        SCOPED_TRACE (expected[i].id);
        EXPECT_STREQ (row.id, expected[i].id);
        EXPECT_EQ (row.lo, expected[i].lo);
        EXPECT_EQ (row.hi, expected[i].hi);
        EXPECT_EQ (row.log, expected[i].log);
        EXPECT_EQ (row.def, expected[i].def);
    }
}

TEST (ParamSchemas, TextureGroupAndSeedRowsCloseTheNoisyFmAndRichLists)
{
    const auto& texture = drum::textureSpecs();
    ASSERT_EQ (texture.size(), 7u);

    for (int kind = 1; kind <= 4; ++kind)
    {
        SCOPED_TRACE (kind);
        const auto& list = drum::noisySpecs (kind);
        // The last nine rows are the seven texture rows, then coreWidth and seed: in kind 1's 26
        // rows the group starts at 17 and seed is row 25.
        expectSameRows (list, list.size() - 9, texture);
        EXPECT_STREQ (list[list.size() - 2].id, "coreWidth");
        EXPECT_STREQ (list.back().id, "seed");
        EXPECT_EQ (list.back().hi, 999999.0f);
    }

    const auto& fm = drum::fmSpecs();
    expectSameRows (fm, 24, texture);
    EXPECT_STREQ (fm[31].id, "coreWidth");
    EXPECT_STREQ (fm[32].id, "seed");
    EXPECT_STREQ (fm[33].id, "loudNorm");

    const auto& rich = drum::richSpecs();
    // Here the group fills rows 56 to 62 and ten more rows follow it, so it cannot be found by
    // counting nine back from the end.
    expectSameRows (rich, 56, texture);
    EXPECT_STREQ (rich[63].id, "coreWidth");
    EXPECT_STREQ (rich[72].id, "bodyDrop");
}

TEST (ParamSchemas, ThirdKickExtendsTheSecondWithTextureRowsWithoutDefaults)
{
    const auto& second = drum::specs (0, 2);
    const auto& third = drum::specs (0, 3);
    // The second version's 15 rows must stay a prefix of the third, so that an index into the
    // older list names the same row in the newer one.
    expectSameRows (third, 0, second);

    const char* const extra[] = { "floor",      "floorTone", "floorLen",     "crackle",
                                  "crackleLvl", "width",     "crackleDecay", "seed" };
    for (size_t i = 0; i < 8; ++i)
    {
        const auto& row = third[15 + i];
        EXPECT_STREQ (row.id, extra[i]);
        // Only width, crackleDecay and seed, at 5 to 7, have defaults; for the five before them
        // rowDefault has to work out a middle.
        EXPECT_EQ (drum::hasDefault (row), i >= 5) << row.id;
    }
    EXPECT_EQ (drum::rowDefault (third[15]), 0.5f); // "floor": middle of 0..1
    // The shared texture group's first row gives 0 where the kick's gives 0.5, so the kick's rows
    // cannot be replaced by that group.
    EXPECT_EQ (drum::rowDefault (drum::textureSpecs()[0]), 0.0f);
}

TEST (ParamSchemas, RichListRepeatsItsModeAndPeakTriples)
{
    const auto& rich = drum::richSpecs();
    for (int mode = 1; mode <= 6; ++mode)
    {
        // Each mode takes three rows, after two that belong to no mode: mode 1 starts at 2, mode 6
        // at 17.
        const auto base = static_cast<size_t> (2 + 3 * (mode - 1));
        const auto prefix = "m" + std::to_string (mode);
        EXPECT_EQ (rich[base].id, prefix + "Hz");
        EXPECT_EQ (rich[base + 1].id, prefix + "Lvl");
        EXPECT_EQ (rich[base + 2].id, prefix + "Dec");
        EXPECT_EQ (rich[base].lo, 60.0f);
        EXPECT_EQ (rich[base + 2].hi, 2000.0f);
    }
    for (int peak = 1; peak <= 4; ++peak)
    {
        const auto base = static_cast<size_t> (28 + 3 * (peak - 1));
        const auto prefix = "p" + std::to_string (peak);
        EXPECT_EQ (rich[base].id, prefix + "Hz");
        EXPECT_EQ (rich[base + 1].id, prefix + "Gain");
        EXPECT_EQ (rich[base + 2].id, prefix + "Q");
        EXPECT_EQ (rich[base + 2].hi, 12.0f);
    }
}

TEST (ParamSchemas, HatListsDifferOnlyInTheirDecayRange)
{
    const auto& closed = drum::specs (3, 1);
    const auto& open = drum::specs (4, 1);
    ASSERT_EQ (closed.size(), open.size());
    for (size_t i = 0; i < closed.size(); ++i)
    {
        EXPECT_STREQ (closed[i].id, open[i].id);
        // Row 6 is the one whose range differs, so it is skipped here and its limits in both lists
        // are checked after the loop.
        if (i == 6)
            continue;
        EXPECT_EQ (closed[i].lo, open[i].lo) << closed[i].id;
        EXPECT_EQ (closed[i].hi, open[i].hi) << closed[i].id;
    }
    EXPECT_STREQ (closed[6].id, "decay");
    EXPECT_EQ (closed[6].lo, 15.0f);
    EXPECT_EQ (closed[6].hi, 300.0f);
    EXPECT_EQ (open[6].lo, 120.0f);
    EXPECT_EQ (open[6].hi, 2000.0f);
}

struct SpotRow
{
    int kind, version;
    size_t index;
    const char* id;
    float lo, hi;
    bool log;
    float def;
};

TEST (ParamSchemas, RowsSitWhereStoredRecipesExpectThem)
{
    // Compared with EXPECT_EQ below, so this marker must equal itself; a NaN would fail each row
    // that has no default.
    const float none = drum::kNoDefault;
    const SpotRow rows[] = {
        { 0, 1, 0, "start", 55, 700, true, none },         { 0, 1, 3, "hold", 0, 250, false, none },
        { 0, 1, 11, "grit", 0, 1, false, none },           { 0, 2, 0, "start", 40, 700, true, none },
        { 0, 2, 3, "shape", 0, 1, false, none },           { 0, 2, 13, "noiseHz", 150, 9000, true, none },
        { 0, 3, 22, "seed", 0, 999999, false, 0 },         { 1, 1, 1, "ratio", 1.3f, 2.4f, false, none },
        { 1, 1, 10, "noiseDecay", 40, 1200, true, none },  { 1, 1, 16, "grit", 0, 1, false, none },
        { 2, 1, 0, "bursts", 2, 6, false, none },          { 2, 1, 3, "burstDecay", 0.8f, 8, true, none },
        { 2, 1, 12, "lp", 1500, 20000, true, none },       { 3, 1, 0, "pitch", 0.6f, 1.8f, true, none },
        { 3, 1, 10, "lp", 6000, 20000, true, none },       { 5, 1, 0, "pitch", 30, 2000, true, 110 },
        { 5, 1, 2, "sweep", 0.5f, 200, true, 15 },         { 5, 1, 4, "algo", 0, 3, false, 2 },
        { 5, 1, 16, "c2Lvl", 0, 1, false, 0.5f },          { 5, 1, 21, "clickDecay", 0.3f, 30, true, 3 },
        { 5, 1, 23, "lp", 1000, 20000, true, 20000 },      { 2, 2, 0, "drop", 0, 1, false, 0 },
        { 2, 2, 1, "sweep", 1, 60, true, none },           { 2, 2, 21, "metalPitch", 0.5f, 2, true, none },
        { 2, 2, 24, "noiseHP", 50, 12000, true, none },    { 2, 2, 43, "attackQ", 0.3f, 4, true, none },
        { 2, 2, 45, "bursts", 1, 6, false, none },         { 2, 2, 52, "roomTone", 1000, 16000, true, none },
        { 2, 2, 55, "grit", 0, 1, false, none },           { 2, 2, 65, "burstRise", -12, 24, false, 0 },
        { 2, 2, 68, "tailTone", 300, 20000, true, 20000 }, { 2, 2, 69, "tailLevel", 0, 1, false, 1 },
        { 2, 2, 70, "tailSwell", 0, 40, false, 0 },        { 2, 2, 71, "loudNorm", 0, 1, false, 0 },
        { 5, 1, 27, "crackle", 0, 150, false, 0 },         { 5, 1, 30, "crackleDecay", 0.1f, 4, true, 0.2f },
    };
    for (const auto& expected : rows)
    {
        const auto& list = drum::specs (expected.kind, expected.version);
        ASSERT_LT (expected.index, list.size());
        const auto& row = list[expected.index];
        SCOPED_TRACE (std::string (expected.id) + " of kind " + std::to_string (expected.kind));
        EXPECT_STREQ (row.id, expected.id);
        EXPECT_EQ (row.lo, expected.lo);
        EXPECT_EQ (row.hi, expected.hi);
        EXPECT_EQ (row.log, expected.log);
        EXPECT_EQ (row.def, expected.def);
    }
}

TEST (ParamSchemas, RowsWithoutADefaultTakeTheMiddleOfTheirScale)
{
    // The middle depends on the scale: sqrt (55 * 700) = 196.214 by ratio for "start", but (0 +
    // 250) / 2 = 125 for "hold".
    const auto& kick = drum::specs (0, 1);
    EXPECT_NEAR (drum::rowDefault (kick[0]), 196.214f, 0.001f); // "start", 55..700 logarithmic
    EXPECT_EQ (drum::rowDefault (kick[3]), 125.0f);             // "hold", 0..250 linear
    EXPECT_EQ (drum::rowDefault (drum::fmSpecs()[0]), 110.0f);  // "pitch" has its own
    // The linear middle would be 6, so the result shows that a default of zero counts as a default
    // and not as a missing one.
    EXPECT_EQ (drum::rowDefault (drum::richSpecs()[65]), 0.0f); // "burstRise" -12..24 has its own 0

    // With a lower end of zero there is no ratio to halve, so 1e-6 stands in for it: 1e-6 * sqrt
    // (100 / 1e-6) = 0.01.
    const ParamSpec logFromZero { "x", 0.0f, 100.0f, true, drum::kNoDefault };
    EXPECT_NEAR (drum::rowDefault (logFromZero), 1e-6f * std::sqrt (100.0f / 1e-6f), 1e-5f);
}

TEST (ParamSchemas, FindRowReturnsTheFirstExactMatch)
{
    const auto& fm = drum::fmSpecs();
    EXPECT_EQ (drum::findRow (fm, "pitch"), 0);
    EXPECT_EQ (drum::findRow (fm, "loudNorm"), 33);
    // Matching is case sensitive and a miss gives -1, so the result needs a check before it serves
    // as an index.
    EXPECT_EQ (drum::findRow (fm, "Pitch"), -1);
    EXPECT_EQ (drum::findRow (fm, "hold"), -1);
}
} // namespace
