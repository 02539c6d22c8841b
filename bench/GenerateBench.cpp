// How long MAKE NEW takes per kind, start to recipe text and length, on one core; and how close the
// generated sounds of each style come to the style's feature box.
#include "Bench.h"
#include "Timing.h"

#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/BoxDistance.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/Style.h"
#include "synthesis/StyleForKind.h"
#include "synthesis/SynthWorker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr const char* kTimeGroup = "generate";
constexpr const char* kBoxGroup = "boxes";
constexpr int kTimedRequests = 9;
constexpr int kBoxRequests = 60;

// Distances up to this count as near the box: every feature at most a fifth of its box width past the
// widened edge, or one feature a little further.
constexpr double kNearDistance = 0.5;

SynthRequest makeNew (int kind, juce::uint32 seed)
{
    SynthRequest request;
    request.kind = kind;
    request.seed = seed;
    return request;
}

double makeNewMs (int kind, double& checksum)
{
    std::vector<double> times;
    for (int i = 0; i < kTimedRequests; ++i)
    {
        const double begin = threadSeconds();
        const auto result = synthesize (makeNew (kind, static_cast<juce::uint32> (1000 + i)));
        times.push_back ((threadSeconds() - begin) * 1000.0);
        checksum += result.seconds;
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// The box distance of each generated sound as its recipe text holds it, the sound the slot will play.
std::vector<double> boxDistances (int kind)
{
    const auto& style = drum::style (kind);
    std::vector<double> distances;
    for (int i = 0; i < kBoxRequests; ++i)
    {
        const auto result = synthesize (makeNew (kind, static_cast<juce::uint32> (5000 + i)));
        drum::Sound sound;
        if (! result.valid || ! drum::fromRecipe (result.recipe, sound))
        {
            distances.push_back (1e9);
            continue;
        }
        distances.push_back (drum::outsideBox (style, drum::measure (kind, drum::render (sound))));
    }
    std::sort (distances.begin(), distances.end());
    return distances;
}

double share (const std::vector<double>& sorted, double limit)
{
    const auto count = std::upper_bound (sorted.begin(), sorted.end(), limit) - sorted.begin();
    return static_cast<double> (count) / static_cast<double> (sorted.size());
}

double quantile (const std::vector<double>& sorted, double q)
{
    return sorted[std::min (sorted.size() - 1, static_cast<size_t> (q * static_cast<double> (sorted.size())))];
}
} // namespace

// kelvo-bench generate: make_new_ms[<kind>]=<median ms> per kind.
void runGenerateBenches (const char* filter)
{
    const bool wholeGroup = startsWith (kTimeGroup, filter);
    double checksum = 0.0;
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        const std::string name = std::string ("make_new_ms[") + drum::kindKey (kind) + "]";
        if (! wholeGroup && ! startsWith (name, filter))
            continue;
        std::printf ("%s=%.1f\n", name.c_str(), makeNewMs (kind, checksum));
        std::fflush (stdout);
    }
    if (! std::isfinite (checksum))
        std::printf ("make_new_not_finite=1\n");
}

// kelvo-bench boxes: per style, over a fixed run of MAKE NEW requests, the share of sounds inside their
// box (distance 0) and near it, and the median, 90th percentile and largest distance.
void runBoxBenches (const char* filter)
{
    const bool wholeGroup = startsWith (kBoxGroup, filter);
    const char* const figures[] = { "box_inside_share", "box_near_share", "box_distance_p50", "box_distance_p90",
                                    "box_distance_max" };
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        const std::string key = std::string ("[") + drum::kindKey (kind) + "]";
        bool wanted[std::size (figures)] {};
        bool any = false;
        for (size_t f = 0; f < std::size (figures); ++f)
            any |= wanted[f] = wholeGroup || startsWith (figures[f] + key, filter);
        if (! any)
            continue;

        const auto d = boxDistances (kind);
        const double values[] = { share (d, 0.0), share (d, kNearDistance), quantile (d, 0.5), quantile (d, 0.9),
                                  d.back() };
        for (size_t f = 0; f < std::size (figures); ++f)
            if (wanted[f])
                std::printf ("%s%s=%.3f\n", figures[f], key.c_str(), values[f]);
        std::fflush (stdout);
    }
}
