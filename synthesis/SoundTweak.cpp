#include "synthesis/SoundTweak.h"

#include "synthesis/BoxDistance.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/GeneratorDraws.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RowScale.h"
#include "synthesis/Style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace drum
{
namespace
{
constexpr int kCandidates = 12;
constexpr float kStep = 0.15f;                 // a tweak moves values by this share of the seeds' spread
constexpr double kSeedlessSpread = 0.12;       // the spread of every row when the style has no seeds
constexpr float kSeedlessDecayLimit = 1500.0f; // ms: without seeds to hold them, fm decays stay short

// Rows a tweak leaves alone: the sound's loudness handling, its texture and widths, its bursts and its
// fm algorithm are choices, not shades.
constexpr const char* kKeptRows[] = { "loudNorm", "floor",     "floorLen", "crackle", "crackleLvl",
                                      "width",    "coreWidth", "bursts",   "algo" };

bool isOneOf (const char* id, std::initializer_list<const char*> ids)
{
    return std::any_of (ids.begin(), ids.end(), [id] (const char* k) { return std::strcmp (k, id) == 0; });
}

bool isKept (const char* id)
{
    return std::any_of (std::begin (kKeptRows), std::end (kKeptRows),
                        [id] (const char* k) { return std::strcmp (k, id) == 0; });
}

// The population spread, in 0..1 terms of `row`, of the values the style's seeds hold under that
// row's id; the seeds are read as stored, each with its own version's schema.
double seedSpread (const Style& style, const ParamSpec& row)
{
    std::vector<float> gathered;
    for (const auto& seed : style.seeds)
    {
        const auto& own = specs (style.kind, seed.version);
        if (own.empty())
            continue;
        const size_t rows = std::min (own.size(), seed.values.size());
        for (size_t r = 0; r < rows; ++r)
            if (std::strcmp (own[r].id, row.id) == 0)
            {
                gathered.push_back (rowNormalise (row, seed.values[r]));
                break;
            }
    }
    return spreadOf (gathered).spread;
}
} // namespace

Sound tweak (const Style& style, const Sound& current, std::mt19937& rng)
{
    const auto& schema = specs (current.kind, current.version);
    const bool seedless = style.seeds.empty();
    if (current.kind < 0 || current.kind >= kKindCount || current.values.size() != schema.size() ||
        (seedless && current.kind != kFm))
        return current;

    GeneratorDraws draw (rng);
    std::vector<double> spread;
    for (const auto& row : schema)
        spread.push_back (seedless ? kSeedlessSpread : seedSpread (style, row));

    Sound best = current;
    double bestDistance = kNoDistance;
    for (int c = 0; c < kCandidates; ++c)
    {
        Sound candidate = current;
        for (size_t i = 0; i < schema.size(); ++i)
        {
            const auto& row = schema[i];
            if (std::strcmp (row.id, "seed") == 0)
            {
                candidate.values[i] = static_cast<float> (draw.integer (1, 999999));
                continue;
            }
            if (isKept (row.id))
                continue;

            const double n = draw.normal();
            float t = static_cast<float> (rowNormalise (row, current.values[i]) +
                                          n * kStep * (spread[i] + kSpreadFloor));
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            candidate.values[i] = rowDenormalise (row, t);
            if (seedless && isOneOf (row.id, { "decay", "op3Dec" }))
                candidate.values[i] = std::min (candidate.values[i], kSeedlessDecayLimit);
        }

        if (seedless)
        {
            best = std::move (candidate);
            break;
        }

        const auto features = measure (current.kind, render (candidate));
        if (features.size() != style.lo.size())
            continue;
        const double d = outsideBox (style, features);
        if (d < bestDistance)
        {
            best = std::move (candidate);
            bestDistance = d;
        }
        if (d <= 0.0)
            break;
    }

    best.name = juce::String ("Syn ") + kindName (current.kind) + " " + juce::String (1000 + draw.integer (0, 8999));
    return best;
}
} // namespace drum
