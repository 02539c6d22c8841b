// How long one recipe of each kind and version takes to render, start to finished buffer, on one core.
#include "Bench.h"
#include "Timing.h"

#include "synthesis/DrumRender.h"
#include "synthesis/ParamSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kRecipeGroup = "recipes";
constexpr int kRenders = 15;

struct RecipeCase
{
    drum::Kind kind;
    int version;
};

constexpr RecipeCase kRecipeCases[] = {
    { drum::kKick, 1 },    { drum::kKick, 2 },      { drum::kKick, 3 },      { drum::kSnare, 1 },
    { drum::kSnare, 2 },   { drum::kSnare, 3 },     { drum::kClap, 1 },      { drum::kClap, 2 },
    { drum::kClap, 3 },    { drum::kClosedHat, 1 }, { drum::kClosedHat, 2 }, { drum::kClosedHat, 3 },
    { drum::kOpenHat, 1 }, { drum::kOpenHat, 2 },   { drum::kOpenHat, 3 },   { drum::kFm, 1 },
};

// The heaviest form of a kind's sound: every row at its default (all six modes, bursts, room and peaks
// sound in the rich model), stereo, with floor and crackle, the longest fm decay and every fm operator.
drum::Sound busySound (const RecipeCase& c)
{
    drum::Sound sound;
    sound.kind = c.kind;
    sound.version = c.version;
    const auto& schema = drum::specs (c.kind, c.version);
    for (const auto& row : schema)
        sound.values.push_back (drum::rowDefault (row));

    const auto set = [&] (const char* id, float value)
    {
        const int row = drum::findRow (schema, id);
        if (row >= 0)
            sound.values[static_cast<size_t> (row)] = value;
    };
    set ("coreWidth", 1.0f);
    set ("width", 1.0f);
    set ("floor", 0.5f);
    set ("crackle", 40.0f);
    set ("crackleLvl", 0.5f);
    set ("grit", 0.2f);
    if (c.kind == drum::kFm)
    {
        set ("decay", 2000.0f);
        set ("op3Index", 3.0f);
        set ("op4Index", 2.0f);
        set ("feedback", 0.4f);
        set ("click", 0.5f);
        set ("drive", 0.3f);
    }
    if (c.kind == drum::kClap || c.kind == drum::kClosedHat || c.kind == drum::kOpenHat)
        set ("loudNorm", 1.0f);
    return sound;
}

double renderMedianMs (const drum::Sound& sound, double& checksum)
{
    std::vector<double> times;
    for (int i = 0; i < kRenders; ++i)
    {
        const double begin = threadSeconds();
        const auto buffer = drum::render (sound);
        times.push_back ((threadSeconds() - begin) * 1000.0);
        checksum += buffer.getNumSamples() > 0 ? buffer.getSample (0, buffer.getNumSamples() / 2) : 0.0f;
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

// kelvo-bench recipes: recipe_ms[<kind>v<version>]=<median ms> for every kind and version.
void runRecipeBenches (const char* filter)
{
    const bool wholeGroup = startsWith (kRecipeGroup, filter);
    double checksum = 0.0;
    for (const auto& c : kRecipeCases)
    {
        const std::string name = std::string ("recipe_ms[") + drum::kindKey (c.kind) + "v" +
                                 std::to_string (c.version) + "]";
        if (! wholeGroup && ! startsWith (name, filter))
            continue;
        std::printf ("%s=%.2f\n", name.c_str(), renderMedianMs (busySound (c), checksum));
        std::fflush (stdout);
    }
    // Looking at the results keeps the optimiser from dropping the work.
    if (! std::isfinite (checksum))
        std::printf ("recipe_not_finite=1\n");
}
