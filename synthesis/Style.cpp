/*
 * Holds the feature boxes as constant arrays and joins each with its seed table into one Style.
 * Every accessor passes a kind, a table and a box to build(), which copies them into vectors, and
 * keeps the result in a function-local static. The box entries have no labels: their position
 * alone ties them to the features of measure(), so both must keep the same order.
 */
#include "synthesis/Style.h"

#include "synthesis/DrumSound.h"
#include "synthesis/seeds/SeedTable.h"

namespace drum
{
namespace
{
// These counts must equal the number of features measure() gives for the kind. tweak() skips a
// candidate whose feature count differs from the box size, so with a wrong count no candidate
// could win.
constexpr int kKickFeatures = 11;
constexpr int kDrumFeatures = 17;

// The feature boxes: where the measured features of good factory sounds lie, per feature of measure().
// Levels are log10 amplitude ratios (-4 is the floor); pitches, times, the centroid and the low peak
// are natural logarithms of Hz or ms. 4.6584 and 6.393 are the logarithms of the lowest and highest
// spectrum bins between 100 and 600 Hz.
constexpr double kKickLo[kKickFeatures] = {
    3.5145, 3.4657, 0, -0.3579, -1.0408, -4, -4, 0.1302, 0.142, 0.0591, 0.0161
};
constexpr double kKickHi[kKickFeatures] = { 6.1968,  4.0775, 2.4849, -0.008, -0.0217, -0.0368,
                                            -0.1581, 0.5841, 1.4729, 0.1249, 0.0769 };

// A lower limit of -4, as in the fifth and sixth entries, sits on the level floor and so excludes
// no quiet sound. The fifteenth pair, 4.6584 to 6.393, covers the whole bin range named above,
// about 105.5 to 597.7 Hz, and so does not narrow that feature.
constexpr double kSnareLo[kDrumFeatures] = { -0.5328, -0.6996, -1.743, -3.7824, -4,     -4,     0.0222, 0.0205, 0.0319,
                                             0.0795,  0.1024,  0.0386, 5.0554,  0.0092, 4.6584, 0.2999, 0.75 };
constexpr double kSnareHi[kDrumFeatures] = { -0.0442, -0.0496, -0.0789, -0.5585, -1.3179, -2.6709,
                                             0.9885,  0.5239,  0.7179,  0.8043,  0.8288,  0.4265,
                                             8.6824,  0.3139,  6.393,   0.7811,  3.25 };

// The fifteenth pair is tighter than the snare's at both ends: 5.0261 to 6.3732 is about 152 to
// 586 Hz.
constexpr double kClapLo[kDrumFeatures] = { -0.3487, -0.4605, -0.8516, -1.6311, -4,     -4,     0.0042, 0.0041, 0.1001,
                                            0.489,   0.0636,  0.1594,  7.4566,  0.0183, 5.0261, 0.36,   1 };
constexpr double kClapHi[kDrumFeatures] = { -0.1313, -0.1036, -0.3485, -0.6654, -1.4051, -2.3416, 0.0403, 0.147, 0.8414,
                                            0.7549,  0.4797,  0.7133,  9.0348,  0.3784,  6.3732,  0.5281, 2.5 };

constexpr double kClosedHatLo[kDrumFeatures] = { -0.4679, -1.1821, -2.5675, -4,     -4,     -4,
                                                 0.0002,  0.0007,  0.0089,  0.1329, 0.1512, 0.158,
                                                 7.8077,  0.0189,  5.1692,  0.2693, 0.25 };
constexpr double kClosedHatHi[kDrumFeatures] = { -0.0575, -0.047, -0.4271, -0.8442, -1.948, -2.4896,
                                                 0.1616,  0.3279, 0.555,   0.6885,  0.9426, 0.8584,
                                                 9.1964,  0.4094, 6.393,   0.6127,  2.5 };

// Of the lower limits only the sixth is at the -4 floor here, while the closed hat has three
// there, so this box also bounds the fourth and fifth features from below.
constexpr double kOpenHatLo[kDrumFeatures] = { -0.2505, -0.3221, -0.4335, -1.0098, -1.9861, -4,
                                               0.0008,  0.001,   0.0109,  0.1222,  0.4368,  0.442,
                                               8.756,   0.1053,  5.8952,  0.2131,  0.75 };
constexpr double kOpenHatHi[kDrumFeatures] = { -0.0261, -0.0235, -0.1036, -0.2519, -0.5137, -1.6864,
                                               0.0118,  0.0373,  0.1424,  0.474,   0.8243,  0.8726,
                                               9.2382,  0.3233,  6.393,   0.5933,  2 };

// The second and third upper limits lie above zero, unlike in the other 17-feature boxes; read as
// a log10 ratio, 0.0862 is about 1.22.
constexpr double kFmLo[kDrumFeatures] = { -0.3029, -0.8125, -1.7893, -4,    -4, -4,     0.0003, 0.0446, 0.0041,
                                          0,       0,       0,       4.166, 0,  4.6584, 0.3763, 0.5 };
constexpr double kFmHi[kDrumFeatures] = { -0.0214, 0.0011, 0.0862, -0.139, -0.4998, -1.1946, 0.9989, 0.9909, 0.8032,
                                          0.731,   0.1566, 0.051,  7.369,  0.0157,  6.353,   0.835,  4.75 };

// Taking the arrays by reference keeps their length in the type, so a lo and a hi of different
// lengths do not compile.
template <size_t size>
Style build (Kind kind, const seeds::SeedTable& table, const double (&lo)[size], const double (&hi)[size])
{
    Style style;
    style.kind = kind;
    style.seeds.reserve (table.count);
    for (size_t s = 0; s < table.count; ++s)
    {
        const auto& entry = table.entries[s];
        // The values are copied into the seed's own vector, but the name stays a pointer into the
        // table, so that text must last as long as the style. An empty table leaves a style with a
        // box and no seeds.
        style.seeds.push_back (
            Seed { entry.version, std::vector<float> (entry.values, entry.values + entry.count), entry.name });
    }
    style.lo.assign (std::begin (lo), std::end (lo));
    style.hi.assign (std::begin (hi), std::end (hi));
    return style;
}
} // namespace

const Style& style_kick()
{
    // Nothing checks that kind, table and box belong together, so the arguments must be changed as
    // a set.
    static const Style style = build (kKick, seeds::kickSeeds(), kKickLo, kKickHi);
    return style;
}

const Style& style_snare()
{
    static const Style style = build (kSnare, seeds::snareSeeds(), kSnareLo, kSnareHi);
    return style;
}

const Style& style_clap()
{
    static const Style style = build (kClap, seeds::clapSeeds(), kClapLo, kClapHi);
    return style;
}

const Style& style_closedhat()
{
    static const Style style = build (kClosedHat, seeds::closedhatSeeds(), kClosedHatLo, kClosedHatHi);
    return style;
}

const Style& style_openhat()
{
    static const Style style = build (kOpenHat, seeds::openhatSeeds(), kOpenHatLo, kOpenHatHi);
    return style;
}

const Style& style_fm()
{
    static const Style style = build (kFm, seeds::fmSeeds(), kFmLo, kFmHi);
    return style;
}
} // namespace drum
