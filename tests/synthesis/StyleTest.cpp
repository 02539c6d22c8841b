/*
 * Pins down the factory styles as data: seed names and order, versions, values, box limits and the
 * single instance behind each accessor. Most tests walk the seeds of a style and look values up by
 * row id, which goes through the schema for the style's kind and the seed's version. A changed
 * seed table or schema therefore shows up here as a wrong count, a value out of range or a missing
 * row. The last test calls the accessors from several threads at once.
 */
#include "synthesis/Style.h"

#include "synthesis/ParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace
{
// The figures expected of one style. boxLength is the number of features in its box, 11 for the
// kick and 17 for the others.
struct StyleCase
{
    const drum::Style& (*accessor)();
    int kind;
    size_t seedCount;
    size_t boxLength;
};

const StyleCase kStyles[] = {
    { drum::style_kick, 0, 45, 11 },      { drum::style_snare, 1, 28, 17 },   { drum::style_clap, 2, 12, 17 },
    { drum::style_closedhat, 3, 33, 17 }, { drum::style_openhat, 4, 13, 17 }, { drum::style_fm, 5, 43, 17 },
};

// Builds seed names from numbers with at least two digits: 7 and "Kick" give "07 Kick", 12 gives
// "12 Kick".
std::vector<std::string> numbered (const std::vector<int>& numbers, const char* suffix)
{
    std::vector<std::string> names;
    for (int n : numbers)
        names.push_back ((n < 10 ? "0" : "") + std::to_string (n) + " " + suffix);
    return names;
}

// Counts from 1 up to and including last; a last below 1 gives an empty list.
std::vector<int> oneTo (int last)
{
    std::vector<int> numbers;
    for (int n = 1; n <= last; ++n)
        numbers.push_back (n);
    return numbers;
}

// Copies the names into strings so that the comparison is by text and not by pointer.
std::vector<std::string> namesOf (const drum::Style& style)
{
    std::vector<std::string> names;
    for (const auto& seed : style.seeds)
        names.emplace_back (seed.name);
    return names;
}

// Returns the first seed of that name, pointing into the style's own list, so it is valid as long
// as the style is. An unknown name records a failure and gives null.
const drum::Seed* seedNamed (const drum::Style& style, const char* name)
{
    for (const auto& seed : style.seeds)
        if (std::strcmp (seed.name, name) == 0)
            return &seed;
    ADD_FAILURE() << "no seed " << name;
    return nullptr;
}

// Finds the row in the schema of the seed's own version, since one id can stand at different
// positions in different versions. A missing id records a failure and gives not-a-number, which
// equals nothing, so an equality check on the result fails as well.
float valueOf (const drum::Style& style, const drum::Seed& seed, const char* id)
{
    const auto& schema = drum::specs (style.kind, seed.version);
    const int row = drum::findRow (schema, id);
    EXPECT_GE (row, 0) << id;
    return row >= 0 ? seed.values[static_cast<size_t> (row)] : std::nanf ("");
}

TEST (Style, EachStyleHasItsKindSeedsAndBox)
{
    for (const auto& c : kStyles)
    {
        const auto& style = c.accessor();
        EXPECT_EQ (style.kind, c.kind);
        EXPECT_EQ (style.seeds.size(), c.seedCount) << c.kind;
        // The sizes are asserted, not just expected, because the loop below indexes both limits up
        // to boxLength.
        ASSERT_EQ (style.lo.size(), c.boxLength) << c.kind;
        ASSERT_EQ (style.hi.size(), c.boxLength) << c.kind;
        // The low limit must lie strictly below the high one, so no feature is pinned to a single
        // point.
        for (size_t i = 0; i < c.boxLength; ++i)
            EXPECT_LT (style.lo[i], style.hi[i]) << "kind " << c.kind << " feature " << i;
        // A second call must return the same object, not a fresh copy.
        EXPECT_EQ (&c.accessor(), &style);
    }
}

TEST (Style, SeedNamesStandInTheirFactoryOrder)
{
    EXPECT_EQ (namesOf (drum::style_kick()), numbered (oneTo (45), "Kick"));
    EXPECT_EQ (namesOf (drum::style_snare()), numbered (oneTo (28), "Snare"));
    // The clap and open hat numbers have gaps, so they are written out; the other styles run from
    // 1 without a break.
    EXPECT_EQ (namesOf (drum::style_clap()), numbered ({ 2, 3, 4, 8, 9, 13, 17, 24, 30, 32, 36, 37 }, "Clap"));
    EXPECT_EQ (namesOf (drum::style_closedhat()), numbered (oneTo (33), "Closed hh"));
    EXPECT_EQ (namesOf (drum::style_openhat()),
               numbered ({ 7, 11, 13, 15, 16, 18, 19, 22, 27, 30, 34, 49, 50 }, "Open hh"));
    EXPECT_EQ (namesOf (drum::style_fm()), numbered (oneTo (43), "FM"));
}

TEST (Style, KickSeedsMixThreeVersions)
{
    // Eleven kicks are of the first version and twelve of the third, which leaves 22 for the
    // second. A number in neither set counts as version 2.
    const std::set<int> first = { 9, 15, 18, 24, 27, 30, 31, 33, 40, 42, 43 };
    const std::set<int> third = { 2, 4, 6, 11, 17, 20, 22, 23, 36, 37, 39, 41 };
    const auto& kick = drum::style_kick();
    ASSERT_EQ (kick.seeds.size(), 45u);
    for (int n = 1; n <= 45; ++n)
    {
        // Seed n stands at index n - 1, which relies on the name order tested above. "09 Kick" is
        // thus at index 8, with version 1 and 12 values.
        const auto& seed = kick.seeds[static_cast<size_t> (n - 1)];
        const int version = first.count (n) ? 1 : (third.count (n) ? 3 : 2);
        EXPECT_EQ (seed.version, version) << seed.name;
        EXPECT_EQ (seed.values.size(), version == 1 ? 12u : (version == 2 ? 15u : 23u)) << seed.name;
    }
    for (const auto* style :
         { &drum::style_snare(), &drum::style_clap(), &drum::style_closedhat(), &drum::style_openhat() })
        for (const auto& seed : style->seeds)
            EXPECT_EQ (seed.version, 3) << seed.name;
    for (const auto& seed : drum::style_fm().seeds)
        EXPECT_EQ (seed.version, 1) << seed.name;
}

// Every value fits its row and is a decimal of at most four places, as a recipe file would hold it.
TEST (Style, EverySeedValueFitsItsSchemaRow)
{
    for (const auto& c : kStyles)
    {
        const auto& style = c.accessor();
        for (const auto& seed : style.seeds)
        {
            const auto& schema = drum::specs (style.kind, seed.version);
            // The loop below reads values and schema rows side by side, so a differing count has
            // to stop the test here.
            ASSERT_EQ (seed.values.size(), schema.size()) << seed.name;
            for (size_t j = 0; j < schema.size(); ++j)
            {
                const float v = seed.values[j];
                EXPECT_GE (v, schema[j].lo) << seed.name << " " << schema[j].id;
                EXPECT_LE (v, schema[j].hi) << seed.name << " " << schema[j].id;
                // The rounding is done in double and only then narrowed, because a float seldom
                // holds a decimal exactly. The float nearest 4000.0005 is about 4000.000488; times
                // 10000 that rounds to 40000005, which divides and narrows back to the same float.
                EXPECT_EQ (static_cast<float> (std::round (static_cast<double> (v) * 1e4) / 1e4), v)
                    << seed.name << " " << schema[j].id << " " << v;
            }
        }
    }
    for (const auto& seed : drum::style_fm().seeds)
    {
        const float algo = valueOf (drum::style_fm(), seed, "algo");
        // The row is stored as a float like the rest, but it has to hold a whole number.
        EXPECT_EQ (algo, std::round (algo)) << seed.name;
    }
}

TEST (Style, GivenSeedsHoldTheirFactoryValues)
{
    // Refers to the style without copying it; the accessor returns a lasting object, so the
    // reference stays good through the test.
    struct Given
    {
        const drum::Style& style;
        const char* name;
        std::vector<float> values;
    };
    // The three kicks cover one seed of each version, with 12, 15 and 23 values. Values stand in
    // schema order, so moving a row would break the match even if no number changed.
    const Given given[] = {
        { drum::style_kick(),
          "09 Kick",
          { 201.1397f, 32.3566f, 6.5317f, 37.22f, 459.9828f, 0.7339f, 3993.5452f, 0.7298f, 5625.672f, 0, 1716.1395f,
            0.5187f } },
        { drum::style_kick(),
          "01 Kick",
          { 417.1161f, 40.6881f, 5.8727f, 0.6112f, 535.9957f, 0.7739f, 913.6759f, 0.1575f, 18000, 0.3449f, 395.3662f,
            0.9788f, 78.5129f, 1036.5717f, 0.2707f } },
        { drum::style_kick(), "02 Kick", { 160.1224f,  48.5413f,   12.5381f,   0.1199f, 1159.6587f, 0.9837f,
                                           1006.2889f, 0.2795f,    15069.969f, 0.0761f, 2500,       0.9178f,
                                           10.6847f,   1481.8995f, 0.1436f,    0.7433f, 11936.874f, 157.9887f,
                                           0,          0.7517f,    0.7774f,    0.2f,    0 } },
        { drum::style_snare(),
          "01 Snare",
          { 0.6954f,   7.9776f,    60,        1,          209.1603f, 1980.9911f, 0.08f,     198.1528f,  4609.1123f,
            0.0544f,   101.3322f,  690.1022f, 0,          135.0752f, 1593.6619f, 0.0626f,   205.944f,   1259.4281f,
            0.0138f,   267.0103f,  0.1024f,   1.1851f,    162.1235f, 0.2192f,    2988.3f,   1000,       172.8078f,
            0.6935f,   6951.548f,  0.1672f,   1.0409f,    15000,     0.3721f,    1.4735f,   204.386f,   0.0896f,
            3.5381f,   1745.3203f, 0.1906f,   2.1546f,    0.0184f,   0.8112f,    6123.477f, 0.3f,       4.7402f,
            6,         5.4889f,    0.5385f,   0.7751f,    0.0288f,   1.3796f,    137.1189f, 12636.647f, 0.8457f,
            7973.166f, 0.0461f,    0,         4000.0005f, 400,       0,          0,         0,          0.2f,
            0.25f,     826256,     24,        0.6811f,    0.4857f,   15397.411f, 0.92f,     14.7604f,   0,
            0.7036f } },
        { drum::style_fm(),
          "01 FM",
          { 256.7578f, 4.3533f,  2.0257f, 1, 0,    1,         5.2282f, 10.6217f, 3,      2.3723f, 15.7474f, 1,
            0.3307f,   22.5045f, 0,       0, 0.5f, 602.0174f, 0.3199f, 0,        4000,   3,       0,        20000,
            0,         4000,     400,     0, 0,    0,         0.2f,    0.4276f,  843533, 0 } },
    };
    for (const auto& g : given)
    {
        const auto* seed = seedNamed (g.style, g.name);
        ASSERT_NE (seed, nullptr);
        // Vector equality covers the length and each float exactly, with no tolerance.
        EXPECT_EQ (seed->values, g.values) << g.name;
    }
    // 4000.0005 is its own value, not 4000.
    EXPECT_NE (valueOf (drum::style_snare(), *seedNamed (drum::style_snare(), "01 Snare"), "floorTone"), 4000.0f);
}

TEST (Style, StyleWideRowsHoldOneValue)
{
    // One rule: every seed of this style holds this value in the row called id.
    struct Row
    {
        const drum::Style& style;
        const char* id;
        float value;
    };
    const std::vector<const drum::Style*> hats = { &drum::style_closedhat(), &drum::style_openhat() };
    // Two rules for the clap, then eight for each hat and nine for the FM style are added below,
    // 27 in all. They are gathered first so that one loop can check them.
    std::vector<Row> rows = {
        { drum::style_clap(), "loudNorm", 1 },
        { drum::style_clap(), "bodyDrop", 0 },
    };
    for (const auto* hat : hats)
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> { { "burstRise", 0 },
                                                                                    { "burstVar", 0 },
                                                                                    { "modeGate", 0 },
                                                                                    { "tailTone", 20000 },
                                                                                    { "tailLevel", 1 },
                                                                                    { "tailSwell", 0 },
                                                                                    { "loudNorm", 1 },
                                                                                    { "bodyDrop", 0 } })
            rows.push_back ({ *hat, id, value });
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> { { "modDrop", 1 },
                                                                                { "floor", 0 },
                                                                                { "floorTone", 4000 },
                                                                                { "floorLen", 400 },
                                                                                { "crackle", 0 },
                                                                                { "crackleLvl", 0 },
                                                                                { "width", 0 },
                                                                                { "crackleDecay", 0.2f },
                                                                                { "loudNorm", 0 } })
        rows.push_back ({ drum::style_fm(), id, value });

    // Each rule is tried on every seed of its style; the two clap rules, for example, make 24
    // comparisons over 12 seeds.
    for (const auto& row : rows)
        for (const auto& seed : row.style.seeds)
            EXPECT_EQ (valueOf (row.style, seed, row.id), row.value) << seed.name << " " << row.id;
}

TEST (Style, ThirdGenerationKicksCarryTheirTexture)
{
    const auto& kick = drum::style_kick();
    int withFloor = 0;
    for (const auto& seed : kick.seeds)
    {
        // Earlier versions are passed over before any lookup, since valueOf records a failure for
        // an id that their shorter schemas lack.
        if (seed.version != 3)
            continue;
        EXPECT_EQ (valueOf (kick, seed, "seed"), 0.0f) << seed.name;
        // Two seeds are named as having no texture, and for them all four texture rows must be
        // exactly 0.
        const bool bare = std::strcmp (seed.name, "04 Kick") == 0 || std::strcmp (seed.name, "41 Kick") == 0;
        if (bare)
            for (const char* id : { "floor", "crackle", "crackleLvl", "width" })
                EXPECT_EQ (valueOf (kick, seed, id), 0.0f) << seed.name << " " << id;
        else
            withFloor += valueOf (kick, seed, "floor") > 0.0f ? 1 : 0;
    }
    // Twelve kicks are of version 3 and two of them are bare, so a count of 10 means that all the
    // others have a floor above 0.
    EXPECT_EQ (withFloor, 10);
}

TEST (Style, BoxesHoldTheirCorners)
{
    // The corners at both ends of each box and the spectrum-bin limits of the low peak.
    const auto& kick = drum::style_kick();
    // The kick box has 11 features, so its ends are taken with front and back; index 14 or 16,
    // used for the other styles, would lie outside it.
    EXPECT_EQ (kick.lo.front(), 3.5145);
    EXPECT_EQ (kick.hi.front(), 6.1968);
    EXPECT_EQ (kick.lo.back(), 0.0161);
    EXPECT_EQ (kick.hi.back(), 0.0769);
    struct Corners
    {
        const drum::Style& style;
        // Limits at index 0, 14 and 16, low before high. Index 16 is the last of the 17 features.
        double lo0, hi0, lo14, hi14, lo16, hi16;
    };
    const Corners corners[] = {
        { drum::style_snare(), -0.5328, -0.0442, 4.6584, 6.393, 0.75, 3.25 },
        { drum::style_clap(), -0.3487, -0.1313, 5.0261, 6.3732, 1, 2.5 },
        { drum::style_closedhat(), -0.4679, -0.0575, 5.1692, 6.393, 0.25, 2.5 },
        { drum::style_openhat(), -0.2505, -0.0261, 5.8952, 6.393, 0.75, 2 },
        { drum::style_fm(), -0.3029, -0.0214, 4.6584, 6.353, 0.5, 4.75 },
    };
    for (const auto& c : corners)
    {
        // Exact comparison works because the limits are stored values, not results of a
        // calculation.
        EXPECT_EQ (c.style.lo[0], c.lo0) << c.style.kind;
        EXPECT_EQ (c.style.hi[0], c.hi0) << c.style.kind;
        EXPECT_EQ (c.style.lo[14], c.lo14) << c.style.kind;
        EXPECT_EQ (c.style.hi[14], c.hi14) << c.style.kind;
        EXPECT_EQ (c.style.lo[16], c.lo16) << c.style.kind;
        EXPECT_EQ (c.style.hi[16], c.hi16) << c.style.kind;
    }
}

TEST (StyleThreads, ConcurrentFirstCallersShareOneFinishedStyle)
{
    for (const auto& c : kStyles)
    {
        constexpr int kThreads = 4;
        // Both vectors get their full size before a thread starts, and each thread writes only its
        // own slot, so no lock is needed and no slot moves.
        std::vector<const drum::Style*> seen (kThreads, nullptr);
        std::vector<size_t> seedCounts (kThreads, 0);
        std::vector<std::thread> threads;
        // The thread index is captured by value because the loop goes on changing t while the
        // threads run; the rest is captured by reference and outlives them thanks to the joins.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back (
                [&, t]
                {
                    const auto& style = c.accessor();
                    seen[static_cast<size_t> (t)] = &style;
                    // The seed count is read inside the thread, so a caller that got the style
                    // before its seeds were filled in would record a smaller number.
                    seedCounts[static_cast<size_t> (t)] = style.seeds.size();
                });
        // Joining comes before the results are read: it makes the threads' writes visible here and
        // ends them before the vectors go out of scope.
        for (auto& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_EQ (seen[static_cast<size_t> (t)], &c.accessor());
            EXPECT_EQ (seedCounts[static_cast<size_t> (t)], c.seedCount);
        }
    }
}
} // namespace
