// seed-search SOURCE_DIR [--budget N] [--dry-run] [--check] [--features] [STYLE...]
//
// Designs the factory seed recipes of the generator's six styles and writes their tables,
// SOURCE_DIR/synthesis/seeds/<Style>Seeds.cpp. Run it through scripts/design-seeds, which builds it first.
//
// Each seed is searched on its own, in list order: its random generator is seeded from the style and seed
// name, so a run is repeatable seed by seed. The search starts from several points near the factory kit
// recipes and the fixed seeds of the same kind and version (some moved far, so the seeds of one style
// differ), renders each candidate with drum::render, measures it with drum::measure and minimises how far
// it lies outside the style's feature box drawn in a little (the generator adds a margin instead), plus
// a penalty for lying close to a seed designed before it. Every candidate is rounded to four decimals
// inside its rows before it is rendered, so the written values are exactly the ones that were measured.
// Rows that hold one value across a style and the seeds given as they stand are kept, never searched.
// It prints one line per seed (evaluations, box distance, distance to the nearest earlier seed; with
// --features also the measured features, each as its place in the box, 0 at lo and 1 at hi) and a
// summary per style. --dry-run writes nothing; --check designs nothing either but measures the seeds the
// tool was built with (the tables as they stand); naming styles (kick, snare, clap, closedhat, openhat, fm)
// designs only those.
#include "synthesis/BoxDistance.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/Style.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kDefaultBudget = 160; // renders per seed at most
constexpr int kStarts = 6;          // starting points tried per seed
constexpr double kNearStep = 0.18;  // spread of a start near its anchor, in normalised units
constexpr double kFarStep = 0.4;    // spread of a far start
constexpr double kFarStartShare = 0.35;
constexpr double kMinimumSpacing = 0.15; // RMS distance in normalised units below which seeds count as near-copies
constexpr double kSpacingWeight = 10.0;
constexpr double kFirstStepSize = 0.12;
constexpr double kChoiceMoveChance = 0.08;
constexpr double kFloorOfTexturedKicks = 0.05;

using Values = std::vector<float>;
using Schema = std::vector<drum::ParamSpec>;

struct Row
{
    const char* id;
    float value;
};

// The seeds that stand as given: their values are factory data, not searched.
struct GivenSeed
{
    const char* name;
    Values values;
};

const std::vector<GivenSeed>& givenSeeds()
{
    static const std::vector<GivenSeed> seeds = {
        { "09 Kick",
          { 201.1397f, 32.3566f, 6.5317f, 37.22f, 459.9828f, 0.7339f, 3993.5452f, 0.7298f, 5625.672f, 0, 1716.1395f,
            0.5187f } },
        { "01 Kick",
          { 417.1161f, 40.6881f, 5.8727f, 0.6112f, 535.9957f, 0.7739f, 913.6759f, 0.1575f, 18000, 0.3449f, 395.3662f,
            0.9788f, 78.5129f, 1036.5717f, 0.2707f } },
        { "02 Kick", { 160.1224f,  48.5413f,  12.5381f, 0.1199f, 1159.6587f, 0.9837f,    1006.2889f, 0.2795f,
                       15069.969f, 0.0761f,   2500,     0.9178f, 10.6847f,   1481.8995f, 0.1436f,    0.7433f,
                       11936.874f, 157.9887f, 0,        0.7517f, 0.7774f,    0.2f,       0 } },
        { "01 Snare",
          { 0.6954f,   7.9776f,    60,        1,          209.1603f, 1980.9911f, 0.08f,     198.1528f,  4609.1123f,
            0.0544f,   101.3322f,  690.1022f, 0,          135.0752f, 1593.6619f, 0.0626f,   205.944f,   1259.4281f,
            0.0138f,   267.0103f,  0.1024f,   1.1851f,    162.1235f, 0.2192f,    2988.3f,   1000,       172.8078f,
            0.6935f,   6951.548f,  0.1672f,   1.0409f,    15000,     0.3721f,    1.4735f,   204.386f,   0.0896f,
            3.5381f,   1745.3203f, 0.1906f,   2.1546f,    0.0184f,   0.8112f,    6123.477f, 0.3f,       4.7402f,
            6,         5.4889f,    0.5385f,   0.7751f,    0.0288f,   1.3796f,    137.1189f, 12636.647f, 0.8457f,
            7973.166f, 0.0461f,    0,         4000.0005f, 400,       0,          0,         0,          0.2f,
            0.25f,     826256,     24,        0.6811f,    0.4857f,   15397.411f, 0.92f,     14.7604f,   0,
            0.7036f } },
        { "01 FM",
          { 256.7578f, 4.3533f,  2.0257f, 1, 0,    1,         5.2282f, 10.6217f, 3,      2.3723f, 15.7474f, 1,
            0.3307f,   22.5045f, 0,       0, 0.5f, 602.0174f, 0.3199f, 0,        4000,   3,       0,        20000,
            0,         4000,     400,     0, 0,    0,         0.2f,    0.4276f,  843533, 0 } },
    };
    return seeds;
}

const GivenSeed* givenSeed (const std::string& name)
{
    for (const auto& g : givenSeeds())
        if (name == g.name)
            return &g;
    return nullptr;
}

struct SeedPlan
{
    std::string name;
    int version;
};

struct StylePlan
{
    const char* key;      // the command line name and the table's function prefix
    const char* fileName; // the table file
    const char* title;    // the table's first comment line
    drum::Kind kind;
    const drum::Style& (*box)();
    std::vector<SeedPlan> seeds;
    std::vector<Row> fixedRows;
};

std::string twoDigits (int n) { return (n < 10 ? "0" : "") + std::to_string (n); }

std::vector<SeedPlan> numbered (const std::vector<int>& numbers, const char* suffix, int version)
{
    std::vector<SeedPlan> seeds;
    for (int n : numbers)
        seeds.push_back ({ twoDigits (n) + " " + suffix, version });
    return seeds;
}

std::vector<int> oneTo (int last)
{
    std::vector<int> numbers;
    for (int n = 1; n <= last; ++n)
        numbers.push_back (n);
    return numbers;
}

std::vector<SeedPlan> kickSeeds()
{
    const std::set<int> first = { 9, 15, 18, 24, 27, 30, 31, 33, 40, 42, 43 };
    const std::set<int> third = { 2, 4, 6, 11, 17, 20, 22, 23, 36, 37, 39, 41 };
    std::vector<SeedPlan> seeds;
    for (int n = 1; n <= 45; ++n)
        seeds.push_back ({ twoDigits (n) + " Kick", first.count (n) ? 1 : (third.count (n) ? 3 : 2) });
    return seeds;
}

const std::vector<Row> kHatRows = { { "burstRise", 0 }, { "burstVar", 0 },  { "modeGate", 0 }, { "tailTone", 20000 },
                                    { "tailLevel", 1 }, { "tailSwell", 0 }, { "loudNorm", 1 }, { "bodyDrop", 0 } };

std::vector<StylePlan> stylePlans()
{
    return {
        { "kick",
          "KickSeeds.cpp",
          "The kick style's seed recipes",
          drum::kKick,
          drum::style_kick,
          kickSeeds(),
          { { "seed", 0 } } },
        { "snare",
          "SnareSeeds.cpp",
          "The snare style's seed recipes",
          drum::kSnare,
          drum::style_snare,
          numbered (oneTo (28), "Snare", 3),
          {} },
        { "clap",
          "ClapSeeds.cpp",
          "The clap style's seed recipes",
          drum::kClap,
          drum::style_clap,
          numbered ({ 2, 3, 4, 8, 9, 13, 17, 24, 30, 32, 36, 37 }, "Clap", 3),
          { { "loudNorm", 1 }, { "bodyDrop", 0 } } },
        { "closedhat", "ClosedHatSeeds.cpp", "The closed hat style's seed recipes", drum::kClosedHat,
          drum::style_closedhat, numbered (oneTo (33), "Closed hh", 3), kHatRows },
        { "openhat", "OpenHatSeeds.cpp", "The open hat style's seed recipes", drum::kOpenHat, drum::style_openhat,
          numbered ({ 7, 11, 13, 15, 16, 18, 19, 22, 27, 30, 34, 49, 50 }, "Open hh", 3), kHatRows },
        { "fm",
          "FmSeeds.cpp",
          "The fm style's seed recipes",
          drum::kFm,
          drum::style_fm,
          numbered (oneTo (43), "FM", 1),
          { { "modDrop", 1 },
            { "floor", 0 },
            { "floorTone", 4000 },
            { "floorLen", 400 },
            { "crackle", 0 },
            { "crackleLvl", 0 },
            { "width", 0 },
            { "crackleDecay", 0.2f },
            { "loudNorm", 0 } } },
    };
}

// ---- values, rows and the normalised space ----

float roundedInRow (double v, const drum::ParamSpec& row)
{
    constexpr double kPlaces = 1e4;
    double r = std::round (std::clamp (v, static_cast<double> (row.lo), static_cast<double> (row.hi)) * kPlaces) /
               kPlaces;
    while (static_cast<float> (r) < row.lo)
        r += 1.0 / kPlaces;
    while (static_cast<float> (r) > row.hi)
        r -= 1.0 / kPlaces;
    return static_cast<float> (r);
}

double normalised (float v, const drum::ParamSpec& row)
{
    if (row.log)
        return std::log (v / row.lo) / std::log (row.hi / row.lo);
    return (v - row.lo) / (row.hi - row.lo);
}

double fromNormalised (double t, const drum::ParamSpec& row)
{
    t = std::clamp (t, 0.0, 1.0);
    if (row.log)
        return row.lo * std::exp (t * std::log (row.hi / row.lo));
    return row.lo + t * (row.hi - row.lo);
}

bool isWholeRow (drum::Kind kind, const char* id)
{
    return std::strcmp (id, "seed") == 0 || std::strcmp (id, "bursts") == 0 ||
           (kind == drum::kFm && std::strcmp (id, "algo") == 0);
}

// What one seed may change: its free rows and the rows it must hold.
struct SeedRules
{
    const Schema* schema = nullptr;
    drum::Kind kind = drum::kNoKind;
    std::map<int, float> fixed;
    std::map<int, float> lowest; // rows with a raised lower bound
    std::vector<int> free;

    void apply (Values& values) const
    {
        for (const auto& [row, value] : fixed)
            values[static_cast<size_t> (row)] = value;
        for (const auto& [row, value] : lowest)
            values[static_cast<size_t> (row)] = std::max (values[static_cast<size_t> (row)], value);
    }

    float settle (int row, double v) const
    {
        const auto& spec = (*schema)[static_cast<size_t> (row)];
        if (isWholeRow (kind, spec.id))
            v = std::round (v);
        return roundedInRow (v, spec);
    }
};

SeedRules rulesFor (const StylePlan& plan, const SeedPlan& seed)
{
    SeedRules rules;
    rules.kind = plan.kind;
    rules.schema = &drum::specs (plan.kind, seed.version);
    const auto& schema = *rules.schema;
    const auto fix = [&] (const char* id, float value)
    {
        const int row = drum::findRow (schema, id);
        if (row >= 0)
            rules.fixed[row] = value;
    };
    for (const auto& row : plan.fixedRows)
        fix (row.id, row.value);
    if (plan.kind == drum::kKick && seed.version == 3)
    {
        // Two third-generation kicks are clean; the others all carry some noise floor.
        if (seed.name == "04 Kick" || seed.name == "41 Kick")
            for (const char* id : { "floor", "crackle", "crackleLvl", "width" })
                fix (id, 0.0f);
        else
            rules.lowest[drum::findRow (schema, "floor")] = static_cast<float> (kFloorOfTexturedKicks);
    }
    for (int j = 0; j < static_cast<int> (schema.size()); ++j)
        if (! rules.fixed.count (j))
            rules.free.push_back (j);
    return rules;
}

double spacing (const Values& a, const Values& b, const SeedRules& rules)
{
    double sum = 0.0;
    for (int j : rules.free)
    {
        const auto& spec = (*rules.schema)[static_cast<size_t> (j)];
        const double d = normalised (a[static_cast<size_t> (j)], spec) - normalised (b[static_cast<size_t> (j)], spec);
        sum += d * d;
    }
    return std::sqrt (sum / std::max<size_t> (1, rules.free.size()));
}

// ---- scoring ----

// How far features lie outside the box drawn in by an inset, in box widths: a seed that lies well inside
// keeps the generator's variations of it inside too. Edges at a natural floor (a level of -4, a band
// share, flatness or settle time of 0) are not drawn in: many good sounds sit right on them.
double outsideInner (const drum::Style& box, const drum::Features& features)
{
    constexpr double kInset = 0.08;
    if (features.size() != box.lo.size())
        return 1e9;
    double distance = 0.0;
    for (size_t i = 0; i < features.size(); ++i)
    {
        const double width = std::max (box.hi[i] - box.lo[i], 0.001);
        const bool floorEdge = box.lo[i] == 0.0 || box.lo[i] == -4.0;
        const double lo = floorEdge ? box.lo[i] : box.lo[i] + kInset * width;
        const double hi = box.hi[i] - kInset * width;
        if (features[i] < lo)
            distance += (lo - features[i]) / width;
        else if (features[i] > hi)
            distance += (features[i] - hi) / width;
    }
    return distance;
}

struct Score
{
    double box = 1e9;     // outsideInner
    double margin = 1e9;  // drum::outsideBox, what the generator sees
    double nearest = 1.0; // distance to the nearest earlier seed of the same version
    double total = 1e9;
    drum::Features features;
};

struct Designer
{
    const StylePlan& plan;
    const drum::Style& box;
    std::vector<std::pair<int, Values>> earlier; // version and values of the seeds already in the table
    int evaluations = 0;

    Score score (const SeedPlan& seed, const SeedRules& rules, const Values& values)
    {
        ++evaluations;
        Score s;
        drum::Sound sound;
        sound.kind = plan.kind;
        sound.version = seed.version;
        sound.values = values;
        const auto rendered = drum::render (sound);
        const auto features = drum::measure (plan.kind, rendered);
        s.box = rendered.getNumSamples() > 0 ? outsideInner (box, features) : 1e9;
        s.margin = rendered.getNumSamples() > 0 ? drum::outsideBox (box, features) : 1e9;
        s.features = features;
        for (const auto& [version, other] : earlier)
            if (version == seed.version)
                s.nearest = std::min (s.nearest, spacing (values, other, rules));
        s.total = s.box + kSpacingWeight * std::max (0.0, kMinimumSpacing - s.nearest);
        return s;
    }
};

// Anchors a seed may start from: the kit recipes and the given seeds of its kind and version.
std::vector<Values> anchorsFor (const StylePlan& plan, int version, const std::vector<drum::Sound>& kit)
{
    std::vector<Values> anchors;
    for (const auto& sound : kit)
        if (sound.kind == plan.kind && sound.version == version)
            anchors.push_back (sound.values);
    for (const auto& seed : plan.seeds)
        if (const auto* given = givenSeed (seed.name); given != nullptr && seed.version == version)
            anchors.push_back (given->values);
    if (anchors.empty())
    {
        Values defaults;
        for (const auto& row : drum::specs (plan.kind, version))
            defaults.push_back (drum::rowDefault (row));
        anchors.push_back (defaults);
    }
    return anchors;
}

Values moved (const Values& from, const SeedRules& rules, std::mt19937& rng, double step, double share)
{
    std::normal_distribution<double> gauss (0.0, step);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    Values out = from;
    for (int j : rules.free)
    {
        const auto& spec = (*rules.schema)[static_cast<size_t> (j)];
        // The noise seed and the fm algorithm are choices, not amounts: they jump rarely, anywhere.
        const bool choice = std::strcmp (spec.id, "seed") == 0 ||
                            (rules.kind == drum::kFm && std::strcmp (spec.id, "algo") == 0);
        if (unit (rng) >= (choice ? kChoiceMoveChance : share))
            continue;
        if (choice)
        {
            out[static_cast<size_t> (j)] = rules.settle (j,
                                                         spec.lo + std::floor (unit (rng) * (spec.hi - spec.lo + 1.0)));
            continue;
        }
        const double t = normalised (from[static_cast<size_t> (j)], spec) + gauss (rng);
        out[static_cast<size_t> (j)] = rules.settle (j, fromNormalised (t, spec));
    }
    rules.apply (out);
    for (int j : rules.free)
        out[static_cast<size_t> (j)] = rules.settle (j, out[static_cast<size_t> (j)]);
    return out;
}

uint32_t nameHash (const std::string& text)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

struct Designed
{
    Values values;
    Score score;
    int evaluations = 0;
};

Designed design (Designer& designer, const SeedPlan& seed, const std::vector<Values>& anchors, int budget)
{
    const auto rules = rulesFor (designer.plan, seed);
    std::mt19937 rng (nameHash (std::string (designer.plan.key) + "/" + seed.name));
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const int before = designer.evaluations;

    Values best;
    Score bestScore;
    for (int s = 0; s < kStarts; ++s)
    {
        const auto& anchor = anchors[static_cast<size_t> (rng() % anchors.size())];
        const bool far = unit (rng) < kFarStartShare;
        auto start = moved (anchor, rules, rng, far ? kFarStep : kNearStep, far ? 0.8 : 0.6);
        if (std::any_of (rules.free.begin(), rules.free.end(),
                         [&] (int j)
                         { return std::strcmp ((*rules.schema)[static_cast<size_t> (j)].id, "seed") == 0; }))
        {
            const int row = drum::findRow (*rules.schema, "seed");
            start[static_cast<size_t> (row)] = static_cast<float> (1 + rng() % 999999u);
        }
        const auto score = designer.score (seed, rules, start);
        if (score.total < bestScore.total)
        {
            best = start;
            bestScore = score;
        }
    }

    // A (1+1) evolution strategy with the one-fifth rule on its step size.
    double step = kFirstStepSize;
    while (bestScore.total > 0.0 && designer.evaluations - before < budget)
    {
        const double share = std::min (1.0, 4.0 / static_cast<double> (rules.free.size()) + 0.1 * unit (rng));
        auto candidate = moved (best, rules, rng, step, share);
        const auto score = designer.score (seed, rules, candidate);
        if (score.total <= bestScore.total)
        {
            best = std::move (candidate);
            bestScore = score;
            step = std::min (0.4, step * 1.25);
        }
        else
        {
            step = std::max (0.01, step * 0.95);
        }
    }
    return { best, bestScore, designer.evaluations - before };
}

// ---- the table files ----

std::string literal (float v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.4f", static_cast<double> (v));
    std::string s (text);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s += '0';
    return s + "f";
}

std::string tableSource (const StylePlan& plan, const std::vector<Values>& values)
{
    std::ostringstream out;
    out << "// " << plan.title << ", one row of values per seed in schema order.\n"
        << "// Written by tools/seed-search (scripts/design-seeds): change the search, not this file.\n"
        << "#include \"synthesis/seeds/SeedTable.h\"\n\n#include <iterator>\n\nnamespace "
           "drum::seeds\n{\nnamespace\n{\n";
    for (size_t s = 0; s < values.size(); ++s)
    {
        out << "constexpr float kSeed" << twoDigits (static_cast<int> (s + 1)) << "[] = {\n";
        for (size_t j = 0; j < values[s].size(); j += 8)
        {
            out << "   ";
            for (size_t k = j; k < std::min (j + 8, values[s].size()); ++k)
                out << " " << literal (values[s][k]) << ",";
            out << "\n";
        }
        out << "};\n";
    }
    out << "\nconstexpr SeedEntry kEntries[] = {\n";
    for (size_t s = 0; s < values.size(); ++s)
    {
        const auto id = "kSeed" + twoDigits (static_cast<int> (s + 1));
        out << "    { \"" << plan.seeds[s].name << "\", " << plan.seeds[s].version << ", " << id << ", std::size ("
            << id << ") },\n";
    }
    out << "};\n} // namespace\n\nSeedTable " << plan.key
        << "Seeds() noexcept { return { kEntries, std::size (kEntries) }; }\n"
        << "} // namespace drum::seeds\n";
    return out.str();
}

std::vector<drum::Sound> readKit (const juce::File& folder)
{
    std::vector<drum::Sound> kit;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.kvdrum"))
    {
        drum::Sound sound;
        if (drum::fromRecipe (file.loadFileAsString(), sound))
            kit.push_back (sound);
        else
            std::cerr << "skipping unreadable recipe " << file.getFullPathName() << "\n";
    }
    std::sort (kit.begin(), kit.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return kit;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: seed-search SOURCE_DIR [--budget N] [--dry-run] [--check] [--features] [STYLE...]\n";
        return 2;
    }
    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    int budget = kDefaultBudget;
    bool dryRun = false, showFeatures = false, check = false;
    std::set<std::string> only;
    for (int a = 2; a < argc; ++a)
    {
        const std::string arg = argv[a];
        if (arg == "--budget" && a + 1 < argc)
            budget = std::max (0, std::atoi (argv[++a]));
        else if (arg == "--dry-run")
            dryRun = true;
        else if (arg == "--features")
            showFeatures = true;
        else if (arg == "--check")
            check = dryRun = true;
        else
            only.insert (arg);
    }

    const auto kit = readKit (source.getChildFile ("resources/factory"));
    const auto started = std::chrono::steady_clock::now();

    for (const auto& plan : stylePlans())
    {
        if (! only.empty() && ! only.count (plan.key))
            continue;
        Designer designer { plan, plan.box(), {}, 0 };
        std::vector<Values> table;
        int inside = 0;
        double worst = 0.0, spacingLeast = 1.0;

        for (size_t s = 0; s < plan.seeds.size(); ++s)
        {
            const auto& seed = plan.seeds[s];
            Designed result;
            const auto rules = rulesFor (plan, seed);
            if (check)
            {
                const auto& built = plan.box().seeds;
                if (s >= built.size() || seed.name != built[s].name || seed.version != built[s].version)
                {
                    std::cerr << "the built table does not match the plan at " << seed.name << "\n";
                    return 1;
                }
                result.values = built[s].values;
                result.score = designer.score (seed, rules, result.values);
            }
            else if (const auto* given = givenSeed (seed.name))
            {
                result.values = given->values;
                result.score = designer.score (seed, rules, result.values);
            }
            else
            {
                result = design (designer, seed, anchorsFor (plan, seed.version, kit), budget);
            }
            std::printf ("%-12s v%d  evals %4d  outsideBox %.4f  inner %.4f  nearest %.3f%s\n", seed.name.c_str(),
                         seed.version, result.evaluations, result.score.margin, result.score.box, result.score.nearest,
                         givenSeed (seed.name) != nullptr ? "  (given)" : "");
            if (showFeatures)
            {
                std::printf ("   ");
                const auto& box = plan.box();
                for (size_t i = 0; i < result.score.features.size(); ++i)
                    std::printf (" %5.2f", (result.score.features[i] - box.lo[i]) / (box.hi[i] - box.lo[i]));
                std::printf ("\n");
            }
            std::fflush (stdout);
            worst = std::max (worst, result.score.margin);
            spacingLeast = std::min (spacingLeast, result.score.nearest);
            inside += result.score.margin == 0.0 ? 1 : 0;
            designer.earlier.emplace_back (seed.version, result.values);
            table.push_back (result.values);
        }
        std::printf ("== %s: %d of %zu inside the box, worst outsideBox %.4f, least spacing %.3f, %d renders\n",
                     plan.key, inside, plan.seeds.size(), worst, spacingLeast, designer.evaluations);

        if (! dryRun)
        {
            const auto file = source.getChildFile ("synthesis/seeds").getChildFile (plan.fileName);
            if (! file.replaceWithText (tableSource (plan, table), false, false, "\n"))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("done in %.0f s\n", seconds);
    return 0;
}
