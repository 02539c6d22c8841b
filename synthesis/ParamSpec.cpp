/*
 * Holds the parameter tables of the drum models and joins them into the ordered row lists that
 * specs() picks by kind and version. A sound's values are matched to these rows by position, so
 * the order of a list matters as much as its ids and ranges. A list opens with the model's own
 * rows and later groups follow. Each list is built on first use and then handed out by const
 * reference. findRow turns an id into a position, and rowDefault gives the value for a row that a
 * recipe leaves out.
 */
#include "synthesis/ParamSpec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace drum
{
namespace
{
// Stands in the last column of a row that has no default, for which rowDefault works out the
// middle of the range. It must be -1e8 or lower, or hasDefault would take it for a real value.
constexpr float N = kNoDefault;

using Rows = std::vector<ParamSpec>;

// The texture layer's rows: noise floor, crackle and stereo width laid over a finished model.
constexpr ParamSpec kTextureRows[] = {
    { "floor", 0.0f, 1.0f, false, 0.0f },         { "floorTone", 200.0f, 12000.0f, true, 4000.0f },
    { "floorLen", 30.0f, 2000.0f, true, 400.0f }, { "crackle", 0.0f, 150.0f, false, 0.0f },
    { "crackleLvl", 0.0f, 1.0f, false, 0.0f },    { "width", 0.0f, 1.0f, false, 0.0f },
    { "crackleDecay", 0.1f, 4.0f, true, 0.2f },
};

// Shared by the noisy, fm and rich lists, so range and default agree in all three.
constexpr ParamSpec kCoreWidthRow { "coreWidth", 0.0f, 1.0f, false, 0.0f };
// Whole numbers up to 999999 are exact in a float, so a drawn seed is stored without rounding. The
// third kick table spells out its own equal row, which an edit here does not reach.
constexpr ParamSpec kSeedRow { "seed", 0.0f, 999999.0f, false, 0.0f };
// Only the fm and rich lists hold this row; elsewhere the generator finds no such id and sets
// nothing.
constexpr ParamSpec kLoudNormRow { "loudNorm", 0.0f, 1.0f, false, 0.0f };

// Values cannot be carried to the second generation by position: the fourth row is "hold" here and
// "shape" there, and "grit" is twelfth here but fifteenth there.
constexpr ParamSpec kKick1Rows[] = {
    { "start", 55.0f, 700.0f, true, N },      { "end", 28.0f, 110.0f, true, N },
    { "sweep", 2.0f, 160.0f, true, N },       { "hold", 0.0f, 250.0f, false, N },
    { "decay", 40.0f, 2000.0f, true, N },     { "click", 0.0f, 1.0f, false, N },
    { "clickHz", 800.0f, 10000.0f, true, N }, { "drive", 0.0f, 1.0f, false, N },
    { "tone", 500.0f, 18000.0f, true, N },    { "sub", 0.0f, 1.0f, false, N },
    { "subDecay", 60.0f, 2500.0f, true, N },  { "grit", 0.0f, 1.0f, false, N },
};

// Also the opening block of the third list. A row added, removed or moved here shifts the texture
// rows that follow it there, and the generator lifts a second-generation kick by appending to
// these fifteen values.
constexpr ParamSpec kKick2Rows[] = {
    { "start", 40.0f, 700.0f, true, N },      { "end", 28.0f, 110.0f, true, N },
    { "sweep", 2.0f, 160.0f, true, N },       { "shape", 0.0f, 1.0f, false, N },
    { "decay", 40.0f, 2000.0f, true, N },     { "click", 0.0f, 1.0f, false, N },
    { "clickHz", 800.0f, 10000.0f, true, N }, { "drive", 0.0f, 1.0f, false, N },
    { "tone", 500.0f, 18000.0f, true, N },    { "sub", 0.0f, 1.0f, false, N },
    { "subDecay", 60.0f, 2500.0f, true, N },  { "noise", 0.0f, 1.0f, false, N },
    { "noiseDecay", 5.0f, 600.0f, true, N },  { "noiseHz", 150.0f, 9000.0f, true, N },
    { "grit", 0.0f, 1.0f, false, N },
};

// The third kick generation renders its own texture inside the model. Its floor and crackle rows were
// added without defaults, so a third-generation kick recipe that omits "floor" reads the middle, 0.5.
constexpr ParamSpec kKick3ExtraRows[] = {
    { "floor", 0.0f, 1.0f, false, N },          { "floorTone", 200.0f, 12000.0f, true, N },
    { "floorLen", 30.0f, 2000.0f, true, N },    { "crackle", 0.0f, 150.0f, false, N },
    { "crackleLvl", 0.0f, 1.0f, false, N },     { "width", 0.0f, 1.0f, false, 0.0f },
    { "crackleDecay", 0.1f, 4.0f, true, 0.2f }, { "seed", 0.0f, 999999.0f, false, 0.0f },
};

// With no defaults, an omitted value lands mid-range: "lp" reads 1000 * sqrt (20), about 4472, and
// not its open top of 20000.
constexpr ParamSpec kSnare1Rows[] = {
    { "tone", 120.0f, 400.0f, true, N },       { "ratio", 1.3f, 2.4f, false, N },
    { "mode2", 0.0f, 1.0f, false, N },         { "drop", 0.0f, 1.0f, false, N },
    { "sweep", 1.0f, 40.0f, true, N },         { "body", 0.0f, 1.0f, false, N },
    { "bodyDecay", 30.0f, 600.0f, true, N },   { "noise", 0.0f, 1.0f, false, N },
    { "noiseHP", 300.0f, 6000.0f, true, N },   { "noiseLP", 2000.0f, 18000.0f, true, N },
    { "noiseDecay", 40.0f, 1200.0f, true, N }, { "noiseShape", 0.0f, 1.0f, false, N },
    { "click", 0.0f, 1.0f, false, N },         { "clickHz", 1000.0f, 10000.0f, true, N },
    { "drive", 0.0f, 1.0f, false, N },         { "lp", 1000.0f, 20000.0f, true, N },
    { "grit", 0.0f, 1.0f, false, N },
};

// An omitted "bursts" is linear and reads 2 + 4 * 0.5 = 4, while "spacing" is a log row and reads
// 4 * sqrt (25 / 4) = 10, not 14.5.
constexpr ParamSpec kClap1Rows[] = {
    { "bursts", 2.0f, 6.0f, false, N },    { "spacing", 4.0f, 25.0f, true, N },     { "jitter", 0.0f, 1.0f, false, N },
    { "burstDecay", 0.8f, 8.0f, true, N }, { "bpHz", 500.0f, 4000.0f, true, N },    { "bpQ", 0.4f, 4.0f, true, N },
    { "tail", 0.0f, 1.0f, false, N },      { "tailDecay", 40.0f, 900.0f, true, N }, { "hp", 100.0f, 2000.0f, true, N },
    { "body", 0.0f, 1.0f, false, N },      { "bodyHz", 150.0f, 600.0f, true, N },   { "drive", 0.0f, 1.0f, false, N },
    { "lp", 1500.0f, 20000.0f, true, N },  { "grit", 0.0f, 1.0f, false, N },
};

// Both hats share one base table; only the range of "decay" tells them apart.
Rows hatRows (float decayLo, float decayHi)
{
    // The limits also move the fallback value of "decay": 15 to 300 gives about 67, 120 to 2000
    // about 490.
    return {
        { "pitch", 0.6f, 1.8f, true, N },       { "metal", 0.0f, 1.0f, false, N },
        { "noise", 0.0f, 1.0f, false, N },      { "bpHz", 3000.0f, 14000.0f, true, N },
        { "bpQ", 0.5f, 4.0f, true, N },         { "hp", 2000.0f, 12000.0f, true, N },
        { "decay", decayLo, decayHi, true, N }, { "shape", 0.0f, 1.0f, false, N },
        { "click", 0.0f, 1.0f, false, N },      { "drive", 0.0f, 1.0f, false, N },
        { "lp", 6000.0f, 20000.0f, true, N },   { "grit", 0.0f, 1.0f, false, N },
    };
}

// Each row names its default, so a recipe that leaves out "lp" gets the top of the range, 20000,
// rather than the middle. The generator varies these rows except "algo", which it copies unchanged
// from the base seed.
constexpr ParamSpec kFmRows[] = {
    { "pitch", 30.0f, 2000.0f, true, 110.0f },
    { "drop", 0.0f, 48.0f, false, 0.0f },
    { "sweep", 0.5f, 200.0f, true, 15.0f },
    { "modDrop", 0.0f, 1.0f, false, 1.0f },
    { "algo", 0.0f, 3.0f, false, 2.0f },
    { "op2Ratio", 0.25f, 16.0f, true, 1.0f },
    { "op2Index", 0.0f, 25.0f, false, 4.0f },
    { "op2Dec", 1.0f, 2000.0f, true, 60.0f },
    { "op3Ratio", 0.25f, 16.0f, true, 2.0f },
    { "op3Index", 0.0f, 25.0f, false, 0.0f },
    { "op3Dec", 1.0f, 2000.0f, true, 60.0f },
    { "op4Ratio", 0.25f, 16.0f, true, 3.0f },
    { "op4Index", 0.0f, 25.0f, false, 0.0f },
    { "op4Dec", 1.0f, 2000.0f, true, 20.0f },
    { "indexSus", 0.0f, 1.0f, false, 0.0f },
    { "feedback", 0.0f, 1.0f, false, 0.0f },
    { "c2Lvl", 0.0f, 1.0f, false, 0.5f },
    { "decay", 20.0f, 2000.0f, true, 400.0f },
    { "shape", 0.0f, 1.0f, false, 0.3f },
    { "click", 0.0f, 1.0f, false, 0.0f },
    { "clickHz", 500.0f, 12000.0f, true, 4000.0f },
    { "clickDecay", 0.3f, 30.0f, true, 3.0f },
    { "drive", 0.0f, 1.0f, false, 0.0f },
    { "lp", 1000.0f, 20000.0f, true, 20000.0f },
};

// The body of the rich model: pitch drop, six modes, metal and noise, four peak filters, rattle,
// attack, bursts, room and output stage.
constexpr ParamSpec kRichRows[] = {
    { "drop", 0.0f, 1.0f, false, 0.0f },
    { "sweep", 1.0f, 60.0f, true, N },
    { "m1Hz", 60.0f, 16000.0f, true, N },
    { "m1Lvl", 0.0f, 1.0f, false, N },
    { "m1Dec", 5.0f, 2000.0f, true, N },
    { "m2Hz", 60.0f, 16000.0f, true, N },
    { "m2Lvl", 0.0f, 1.0f, false, N },
    { "m2Dec", 5.0f, 2000.0f, true, N },
    { "m3Hz", 60.0f, 16000.0f, true, N },
    { "m3Lvl", 0.0f, 1.0f, false, N },
    { "m3Dec", 5.0f, 2000.0f, true, N },
    { "m4Hz", 60.0f, 16000.0f, true, N },
    { "m4Lvl", 0.0f, 1.0f, false, N },
    { "m4Dec", 5.0f, 2000.0f, true, N },
    { "m5Hz", 60.0f, 16000.0f, true, N },
    { "m5Lvl", 0.0f, 1.0f, false, N },
    { "m5Dec", 5.0f, 2000.0f, true, N },
    { "m6Hz", 60.0f, 16000.0f, true, N },
    { "m6Lvl", 0.0f, 1.0f, false, N },
    { "m6Dec", 5.0f, 2000.0f, true, N },
    { "metal", 0.0f, 1.0f, false, N },
    { "metalPitch", 0.5f, 2.0f, true, N },
    { "metalDec", 10.0f, 2000.0f, true, N },
    { "noise", 0.0f, 1.0f, false, N },
    { "noiseHP", 50.0f, 12000.0f, true, N },
    { "noiseLP", 1000.0f, 20000.0f, true, N },
    { "noiseDecay", 5.0f, 2000.0f, true, N },
    { "noiseShape", 0.0f, 1.0f, false, N },
    { "p1Hz", 150.0f, 15000.0f, true, N },
    { "p1Gain", 0.0f, 1.0f, false, N },
    { "p1Q", 0.5f, 12.0f, true, N },
    { "p2Hz", 150.0f, 15000.0f, true, N },
    { "p2Gain", 0.0f, 1.0f, false, N },
    { "p2Q", 0.5f, 12.0f, true, N },
    { "p3Hz", 150.0f, 15000.0f, true, N },
    { "p3Gain", 0.0f, 1.0f, false, N },
    { "p3Q", 0.5f, 12.0f, true, N },
    { "p4Hz", 150.0f, 15000.0f, true, N },
    { "p4Gain", 0.0f, 1.0f, false, N },
    { "p4Q", 0.5f, 12.0f, true, N },
    { "rattle", 0.0f, 1.0f, false, N },
    { "attack", 0.0f, 1.0f, false, N },
    { "attackHz", 300.0f, 12000.0f, true, N },
    { "attackQ", 0.3f, 4.0f, true, N },
    { "attackDec", 0.3f, 20.0f, true, N },
    { "bursts", 1.0f, 6.0f, false, N },
    { "spacing", 3.0f, 25.0f, true, N },
    { "jitter", 0.0f, 1.0f, false, N },
    { "burstDec", 0.5f, 10.0f, true, N },
    { "room", 0.0f, 1.0f, false, N },
    { "roomSize", 0.3f, 3.0f, true, N },
    { "roomDecay", 50.0f, 1500.0f, true, N },
    { "roomTone", 1000.0f, 16000.0f, true, N },
    { "drive", 0.0f, 1.0f, false, N },
    { "lp", 1000.0f, 20000.0f, true, N },
    { "grit", 0.0f, 1.0f, false, N },
};

// Rows the rich model gained after its texture group.
constexpr ParamSpec kRichTailRows[] = {
    kCoreWidthRow,
    kSeedRow,
    { "burstRise", -12.0f, 24.0f, false, 0.0f },
    { "burstVar", 0.0f, 1.0f, false, 0.0f },
    { "modeGate", 0.0f, 1.0f, false, 0.0f },
    { "tailTone", 300.0f, 20000.0f, true, 20000.0f },
    { "tailLevel", 0.0f, 1.0f, false, 1.0f },
    { "tailSwell", 0.0f, 40.0f, false, 0.0f },
    kLoudNormRow,
    { "bodyDrop", 0.0f, 1.0f, false, 0.0f },
};

// The length is deduced from the array type, so a row added to a table reaches its lists without a
// count to update.
template <size_t size>
void append (Rows& rows, const ParamSpec (&table)[size])
{
    rows.insert (rows.end(), table, table + size);
}

void append (Rows& rows, std::initializer_list<ParamSpec> more) { rows.insert (rows.end(), more); }

// A classic noisy model's list: its own rows, the texture group, then core width and seed.
Rows noisyList (Rows base)
{
    append (base, kTextureRows);
    // Further rows belong after these. The generator pads a short seed at its end with row
    // defaults, so older seeds keep their meaning only while the earlier positions stay put.
    append (base, { kCoreWidthRow, kSeedRow });
    return base;
}

struct KickLists
{
    Rows first, second, third;

    KickLists()
    {
        append (first, kKick1Rows);
        append (second, kKick2Rows);
        // Copied once second is full and before the extra rows join, so both lists share their
        // first fifteen positions; third ends with 15 + 8 = 23 rows.
        third = second;
        append (third, kKick3ExtraRows);
    }
};

const KickLists& kickLists()
{
    // Built once, on the first call, and alive until the program ends, so references to its lists
    // can be kept.
    static const KickLists lists;
    return lists;
}

const Rows& emptyList()
{
    // Static because callers receive a reference, which must outlive this call.
    static const Rows none;
    return none;
}
} // namespace

// Tests against a threshold instead of comparing floats for equality. Real defaults must therefore
// stay above -1e8; the lowest range in these tables starts at -12.
bool hasDefault (const ParamSpec& row) noexcept { return row.def > -1e8f; }

// Falls back to the middle of the range as the row's scale sees it: the geometric mean for a log
// row, the midpoint for a linear one. "metalPitch", 0.5 to 2, gives 0.5 * sqrt (4) = 1; "hold", 0
// to 250, gives 125.
float rowDefault (const ParamSpec& row) noexcept
{
    if (hasDefault (row))
        return row.def;
    if (row.log)
    {
        // Keeps the division below from a zero divisor, should a log row ever start at 0; those in
        // the tables here start at 0.1 or higher.
        const float l = std::max (row.lo, 1e-6f);
        return l * std::sqrt (row.hi / l);
    }
    return row.lo + (row.hi - row.lo) * 0.5f;
}

// The texture group by itself, in the same order as inside the noisy, fm and rich lists. The third
// kick generation has its own table, with the same ids in the same order but fewer defaults.
const std::vector<ParamSpec>& textureSpecs()
{
    static const Rows rows (std::begin (kTextureRows), std::end (kTextureRows));
    return rows;
}

const std::vector<ParamSpec>& fmSpecs()
{
    static const Rows rows = []
    {
        Rows r;
        append (r, kFmRows);
        append (r, kTextureRows);
        // "loudNorm" closes the list after core width and seed, giving 24 + 7 + 3 = 34 rows.
        append (r, { kCoreWidthRow, kSeedRow, kLoudNormRow });
        return r;
    }();
    return rows;
}

const std::vector<ParamSpec>& richSpecs()
{
    static const Rows rows = []
    {
        Rows r;
        append (r, kRichRows);
        append (r, kTextureRows);
        // The texture group sits between the two rich tables, so a row added to kRichRows would
        // shift it and the tail; one added at the end of kRichTailRows moves nothing.
        append (r, kRichTailRows);
        return r;
    }();
    return rows;
}

// Each case has its own static list, built the first time that kind is asked for. The two hat
// kinds differ only in the decay limits passed in.
const std::vector<ParamSpec>& noisySpecs (int kind)
{
    switch (kind)
    {
        case 1:
        {
            static const Rows rows = noisyList (Rows (std::begin (kSnare1Rows), std::end (kSnare1Rows)));
            return rows;
        }
        case 2:
        {
            static const Rows rows = noisyList (Rows (std::begin (kClap1Rows), std::end (kClap1Rows)));
            return rows;
        }
        case 3:
        {
            static const Rows rows = noisyList (hatRows (15.0f, 300.0f));
            return rows;
        }
        case 4:
        {
            static const Rows rows = noisyList (hatRows (120.0f, 2000.0f));
            return rows;
        }
        default:
            // Kick, fm and unknown kinds end here with no rows, so a caller must be ready for an
            // empty schema.
            return emptyList();
    }
}

// The order of the tests matters: kick and fm are settled first, because the version test after
// them would give them the rich list from version 2 on.
const std::vector<ParamSpec>& specs (int kind, int version)
{
    const auto& kick = kickLists();

    // Anything up to 1 counts as the first generation and anything above 2 as the third.
    if (kind == 0)
        return version <= 1 ? kick.first : (version == 2 ? kick.second : kick.third);
    // The version plays no part for fm.
    if (kind == 5)
        return fmSpecs();
    if (version >= 2)
        return richSpecs();
    return noisySpecs (kind);
}

// Compares whole ids, case included, and returns the first match. Callers use -1 to skip rows that
// a model does not have, so a misspelt id fails silently.
int findRow (const std::vector<ParamSpec>& schema, const char* id) noexcept
{
    for (size_t i = 0; i < schema.size(); ++i)
        if (std::strcmp (schema[i].id, id) == 0)
            return static_cast<int> (i);
    return -1;
}
} // namespace drum
