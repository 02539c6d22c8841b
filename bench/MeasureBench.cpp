// How long the generator's judgement of one candidate takes: measuring a rendered sound and scoring it
// against its style's box, on one core. The sounds are the first seeds of each style.
#include "Bench.h"
#include "Timing.h"

#include "synthesis/BoxDistance.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/Style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kMeasureGroup = "measure";
constexpr int kMeasureRounds = 25;

struct StyleCase
{
    const char* name;
    const drum::Style& (*style)();
};

constexpr StyleCase kStyleCases[] = {
    { "kick", drum::style_kick },           { "snare", drum::style_snare },     { "clap", drum::style_clap },
    { "closedhat", drum::style_closedhat }, { "openhat", drum::style_openhat }, { "fm", drum::style_fm },
};
} // namespace

// kelvo-bench measure: measure_ms[<style>]=<median ms> for measure plus outsideBox of a seed's sound.
void runMeasureBenches (const char* filter)
{
    const bool wholeGroup = startsWith (kMeasureGroup, filter);
    double checksum = 0.0;
    for (const auto& c : kStyleCases)
    {
        const std::string name = std::string ("measure_ms[") + c.name + "]";
        if (! wholeGroup && ! startsWith (name, filter))
            continue;
        const auto& style = c.style();
        const auto& seed = style.seeds.front();
        const auto buffer = drum::render (drum::Sound { style.kind, seed.version, seed.values, {} });
        std::vector<double> times;
        for (int i = 0; i < kMeasureRounds; ++i)
        {
            const double begin = threadSeconds();
            checksum += drum::outsideBox (style, drum::measure (style.kind, buffer));
            times.push_back ((threadSeconds() - begin) * 1000.0);
        }
        std::sort (times.begin(), times.end());
        std::printf ("%s=%.3f\n", name.c_str(), times[times.size() / 2]);
        std::fflush (stdout);
    }
    // Looking at the results keeps the optimiser from dropping the work.
    if (! std::isfinite (checksum))
        std::printf ("measure_not_finite=1\n");
}
