#include "synthesis/BoxDistance.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
constexpr double kNarrowestBox = 0.001;
// The pitch features of a kick and the early levels of the other kinds move the most between good
// sounds, so they get the wider margin.
constexpr size_t kWideMarginFeatures = 3;
constexpr double kWideMargin = 0.3333333333333333;
constexpr double kMargin = 0.16666666666666666;
} // namespace

double outsideBox (const Style& style, const Features& features)
{
    if (features.size() != style.lo.size() || style.hi.size() != style.lo.size())
        return kNoDistance;

    double distance = 0.0;
    for (size_t i = 0; i < features.size(); ++i)
    {
        // A feature that is not a number would pass every comparison below and score as inside.
        if (std::isnan (features[i]))
            return kNoDistance;
        const double lo = style.lo[i], hi = style.hi[i];
        const double width = std::max (hi - lo, kNarrowestBox);
        const double margin = width * (i < kWideMarginFeatures ? kWideMargin : kMargin);
        if (features[i] < lo - margin)
            distance += (lo - margin - features[i]) / width;
        else if (features[i] > hi + margin)
            distance += (features[i] - hi - margin) / width;
    }
    return distance;
}
} // namespace drum
