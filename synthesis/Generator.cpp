#include "synthesis/Generator.h"

#include "synthesis/BoxDistance.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/FreeFM.h"
#include "synthesis/GeneratorDraws.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RowScale.h"
#include "synthesis/Style.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drum
{
namespace
{
constexpr int kAttempts = 24;

// How far values move, in units of the seeds' own spread; fm seeds vary less. Single-precision
// constants, widened where they are used.
constexpr float kFmSpread = 0.12f;
constexpr float kDrumSpread = 0.35f;

// Rows of pitch and frequency move twice as far as others, except in fm sounds.
constexpr const char* kPitchRows[] = { "start", "end", "sweep", "tone", "pitch", "bodyHz", "bpHz", "metalPitch" };

// A second-generation kick takes part as a third-generation one: these are the texture values it is
// given, in the order of the third generation's extra rows ("floor" .. "crackleDecay").
constexpr float kLiftedKickTexture[] = { 0.0f, 4000.0f, 400.0f, 0.0f, 0.0f, 0.0f, 0.2f };

// The dry render's length ends where it last rises above -50 dB of its peak.
constexpr float kDryThreshold = 0.00316f;
constexpr double kRenderSamplesPerMs = 48.0;

// The chance that a candidate gets a wider core, per kind.
constexpr double kCoreWidthChance[kKindCount] = { 0.3, 0.3, 0.6, 0.4, 0.5, 0.85 };

bool isPitchRow (const char* id)
{
    return std::any_of (std::begin (kPitchRows), std::end (kPitchRows),
                        [id] (const char* p) { return std::strcmp (p, id) == 0; });
}

struct WorkingSeed
{
    int version;
    std::vector<float> values;
    bool floor = false;
};

// The style's seeds, each padded to its schema with row defaults and, for kicks, lifted to the third
// generation, with the flag of whether it carried a noise floor of its own.
std::vector<WorkingSeed> workingSeeds (const Style& style)
{
    std::vector<WorkingSeed> seeds;
    for (const auto& seed : style.seeds)
    {
        WorkingSeed w { seed.version, std::vector<float> (seed.values.begin(), seed.values.end()) };
        const auto& schema = specs (style.kind, w.version);
        while (w.values.size() < schema.size())
            w.values.push_back (rowDefault (schema[w.values.size()]));
        seeds.push_back (std::move (w));
    }

    for (auto& w : seeds)
    {
        const auto& schema = specs (style.kind, w.version);
        const int floorRow = findRow (schema, "floor");
        w.floor = w.values.size() == schema.size() && ! schema.empty() && floorRow >= 0 &&
                  w.values[(size_t) floorRow] > 0.0f;

        if (style.kind == kKick && w.version == 2 && w.values.size() == specs (kKick, 2).size())
        {
            w.values.insert (w.values.end(), std::begin (kLiftedKickTexture), std::end (kLiftedKickTexture));
            const auto& lifted = specs (kKick, 3);
            while (w.values.size() < lifted.size())
                w.values.push_back (rowDefault (lifted[w.values.size()]));
            w.version = 3;
        }
    }
    return seeds;
}

// The value of the first row with this id among the first `count` rows of a schema.
bool valueById (const std::vector<ParamSpec>& schema, const std::vector<float>& values, const char* id, float& out)
{
    const size_t rows = std::min (schema.size(), values.size());
    for (size_t r = 0; r < rows; ++r)
        if (std::strcmp (schema[r].id, id) == 0)
        {
            out = values[r];
            return true;
        }
    return false;
}

class Generation
{
public:
    Generation (const Style& s, std::mt19937& rng, TextureOdds o)
            : style (s), kind (s.kind), draw (rng), odds (o), seeds (workingSeeds (s))
    {
    }

    Sound run()
    {
        Sound best;
        double bestDistance = kNoDistance;

        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            Sound candidate;
            if (! makeCandidate (candidate))
                continue;

            const auto features = measure (kind, render (candidate));
            if (features.size() != style.lo.size())
                continue;
            const double d = outsideBox (style, features);
            if (d < bestDistance)
            {
                best = candidate;
                bestDistance = d;
            }
            if (d <= 0.0)
                break;
        }

        best.name = juce::String ("Syn ") + kindName (kind) + " " + juce::String (1000 + draw.integer (0, 8999));
        return best;
    }

private:
    bool makeCandidate (Sound& candidate)
    {
        const auto& base = seeds[(size_t) draw.integer (0, (int) seeds.size() - 1)];

        std::vector<const WorkingSeed*> siblings;
        for (const auto& seed : seeds)
            if (seed.version == base.version && seed.values.size() == base.values.size())
                siblings.push_back (&seed);
        const auto& partner = *siblings[(size_t) draw.integer (0, (int) siblings.size() - 1)];

        const auto& schema = specs (kind, base.version);
        if (base.values.size() != schema.size())
            return false;

        std::vector<PlacedSpread> stats;
        stats.reserve (schema.size());
        for (size_t i = 0; i < schema.size(); ++i)
            stats.push_back (rowStats (schema, i, siblings));

        double mix = 0.0;
        if (kind != kFm && draw.unit() >= 0.5)
            mix = draw.unit();
        const double endDraw = draw.unit();

        const double spreadFactor = kind == kFm ? kFmSpread : kDrumSpread;
        candidate.kind = kind;
        candidate.version = base.version;
        candidate.values.resize (schema.size());
        for (size_t i = 0; i < schema.size(); ++i)
        {
            const auto& row = schema[i];
            const double b = rowNormalise (row, base.values[i]);
            const double p = rowNormalise (row, partner.values[i]);
            double v = b * (1.0 - mix) + p * mix;
            if (std::strcmp (row.id, "end") == 0 && endDraw < 0.5)
                v = stats[i].low + (stats[i].high - stats[i].low) * draw.unit();

            const double n = draw.normal();
            const double rowFactor = kind != kFm && isPitchRow (row.id) ? 2.0 : 1.0;
            float t = static_cast<float> (v + n * spreadFactor * rowFactor * (stats[i].spread + kSpreadFloor));
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            candidate.values[i] = rowDenormalise (row, t);
            if (kind == kFm && std::strcmp (row.id, "algo") == 0)
                candidate.values[i] = base.values[i];
        }

        if (kind != kFm && findRow (schema, "floor") >= 0)
            drawTexture (candidate, schema, base.floor);
        setFixedRows (candidate, schema);
        capFloorLength (candidate, schema);
        return true;
    }

    // The spread, low and high of row i in 0..1 terms: over the siblings when there are three or more,
    // else over every seed of the style that has a row of that id.
    PlacedSpread rowStats (const std::vector<ParamSpec>& schema, size_t i,
                           const std::vector<const WorkingSeed*>& siblings) const
    {
        const auto& row = schema[i];
        std::vector<float> gathered;
        if (siblings.size() >= 3)
        {
            for (const auto* sibling : siblings)
                gathered.push_back (rowNormalise (row, sibling->values[i]));
        }
        else
        {
            for (const auto& seed : seeds)
            {
                const auto& own = specs (kind, seed.version);
                float value = 0.0f;
                if (! own.empty() && valueById (own, seed.values, row.id, value))
                    gathered.push_back (rowNormalise (row, value));
            }
        }
        return spreadOf (gathered);
    }

    static void setRow (Sound& sound, const std::vector<ParamSpec>& schema, const char* id, double value)
    {
        const int row = findRow (schema, id);
        if (row >= 0)
            sound.values[(size_t) row] = rowClamp (schema[(size_t) row], static_cast<float> (value));
    }

    static float rowValue (const Sound& sound, const std::vector<ParamSpec>& schema, const char* id)
    {
        const int row = findRow (schema, id);
        return row >= 0 ? sound.values[(size_t) row] : 0.0f;
    }

    // The noise floor, crackle and width of a drum candidate. Each draw is made only on the branch taken.
    void drawTexture (Sound& c, const std::vector<ParamSpec>& schema, bool baseHasFloor)
    {
        if (baseHasFloor && draw.chance (odds.keepChance))
            return;
        if (draw.chance (odds.noFloorChance))
        {
            for (const char* id : { "floor", "crackle", "crackleLvl", "width" })
                setRow (c, schema, id, 0.0);
            return;
        }

        setRow (c, schema, "floor", 0.35 + 0.45 * draw.unit());
        const double toneLow = kind == kKick || kind == kSnare ? 300.0 : 1500.0;
        setRow (c, schema, "floorTone", toneLow * std::pow (12000.0 / toneLow, draw.unit()));
        {
            // Three bands of floor length, short, medium and long: 40 to 150, 150 to 500, 500 to 1800 ms.
            const double band = draw.unit();
            const double v = draw.unit();
            const double length = band < 0.34   ? 40.0 * std::pow (3.75, v)
                                  : band < 0.67 ? 150.0 * std::pow (500.0 / 150.0, v)
                                                : 500.0 * std::pow (3.6, v);
            setRow (c, schema, "floorLen", length);
        }

        if (draw.chance (odds.noCrackleChance))
        {
            setRow (c, schema, "crackle", 0.0);
            setRow (c, schema, "crackleLvl", 0.0);
        }
        else
        {
            setRow (c, schema, "crackle", 3.0 * std::pow (50.0, draw.unit()));
            setRow (c, schema, "crackleLvl", 0.4 + 0.45 * draw.unit());
            setRow (c, schema, "crackleDecay", 0.1 * std::pow (30.0, draw.unit()));
        }

        const double w = draw.unit();
        if (w < odds.monoChance)
            setRow (c, schema, "width", 0.0);
        else
        {
            const double v = draw.unit();
            setRow (c, schema, "width", w < odds.monoChance + odds.midWidthChance ? 0.3 + 0.4 * v : 0.8 + 0.2 * v);
        }
    }

    // Rows every candidate gets whatever its seeds hold; written as they are, without clamping.
    void setFixedRows (Sound& c, const std::vector<ParamSpec>& schema)
    {
        const bool loud = kind == kClap || kind == kClosedHat || kind == kOpenHat;
        for (size_t i = 0; i < schema.size(); ++i)
            if (std::strcmp (schema[i].id, "loudNorm") == 0)
                c.values[i] = loud ? 1.0f : 0.0f;
        for (size_t i = 0; i < schema.size(); ++i)
            if (std::strcmp (schema[i].id, "seed") == 0)
                c.values[i] = static_cast<float> (draw.integer (1, 999999));
        for (size_t i = 0; i < schema.size(); ++i)
            if (std::strcmp (schema[i].id, "coreWidth") == 0)
            {
                float width = 0.0f;
                if (draw.chance (kind >= 0 && kind < kKindCount ? kCoreWidthChance[kind] : 0.0))
                {
                    const double v = draw.unit();
                    width = static_cast<float> (kind == kFm ? 0.4 + 0.6 * v : 0.2 + 0.8 * v);
                }
                c.values[i] = width;
            }
    }

    // A noise floor never outlasts the drum under it: its length is cut to where the dry sound, without
    // floor and crackle, has died away. Kicks shape their floor inside the model and are left alone.
    void capFloorLength (Sound& c, const std::vector<ParamSpec>& schema) const
    {
        const int floorRow = findRow (schema, "floor");
        const int lengthRow = findRow (schema, "floorLen");
        const int crackleRow = findRow (schema, "crackle");
        if (kind == kKick || floorRow < 0 || lengthRow < 0 || crackleRow < 0)
            return;
        if (! (c.values[(size_t) floorRow] > 0.0f || c.values[(size_t) crackleRow] > 0.0f))
            return;

        Sound dry = c;
        dry.values[(size_t) floorRow] = 0.0f;
        dry.values[(size_t) crackleRow] = 0.0f;
        const auto buffer = render (dry);

        const auto& lengthSpec = schema[(size_t) lengthRow];
        auto& length = c.values[(size_t) lengthRow];
        length = rowClamp (lengthSpec,
                           static_cast<float> (std::min (dryLengthMs (buffer), static_cast<double> (length))));
    }

    static double dryLengthMs (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;
        if (! buffer.hasBeenCleared())
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
        const float threshold = kDryThreshold * peak;

        int last = 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = buffer.getNumSamples() - 1; i > last; --i)
                if (std::abs (buffer.getSample (ch, i)) > threshold)
                {
                    last = i;
                    break;
                }
        return last / kRenderSamplesPerMs;
    }

    const Style& style;
    const Kind kind;
    GeneratorDraws draw;
    const TextureOdds odds;
    const std::vector<WorkingSeed> seeds;
};
} // namespace

Sound generate (const Style& style, std::mt19937& rng, TextureOdds odds)
{
    if (style.seeds.empty())
        return style.kind == kFm ? generateFMFree (rng) : Sound {};
    return Generation (style, rng, odds).run();
}
} // namespace drum
