/*
 * Converts parameter values between a row's own units and a 0..1 place, and measures how a group
 * of places scatters. Both conversions take the lower end of a logarithmic row from logLow, so one
 * undoes the other inside the range. spreadOf stands apart and expects values that are already
 * placed.
 */
#include "synthesis/RowScale.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
constexpr float kLogFloor = 0.000001f;

float logLow (const ParamSpec& row) noexcept { return std::max (row.lo, kLogFloor); }
} // namespace

float rowClamp (const ParamSpec& row, float value) noexcept
{
    return value < row.lo ? row.lo : std::min (value, row.hi);
}

float rowNormalise (const ParamSpec& row, float value) noexcept
{
    const float v = rowClamp (row, value);
    if (row.log)
    {
        const float lo = logLow (row);
        // Raising the value to the floor keeps a 0 away from log(0). With lo 0, hi 1 and value
        // 0.001 this gives log(1000) / log(1000000) = 0.5.
        return std::log (std::max (v, kLogFloor) / lo) / std::log (row.hi / lo);
    }
    return (v - row.lo) / (row.hi - row.lo);
}

float rowDenormalise (const ParamSpec& row, float t) noexcept
{
    if (row.log)
    {
        const float lo = logLow (row);
        return lo * std::pow (row.hi / lo, t);
    }
    return row.lo + (row.hi - row.lo) * t;
}

PlacedSpread spreadOf (const std::vector<float>& placed) noexcept
{
    PlacedSpread s;
    if (placed.empty())
        return s;

    const double m = static_cast<double> (placed.size());
    double mean = 0.0;
    for (float x : placed)
        mean += x / m;
    double variance = 0.0;
    for (float x : placed)
    {
        variance += (x - mean) * (x - mean) / m;
        s.low = std::min (s.low, static_cast<double> (x));
        s.high = std::max (s.high, static_cast<double> (x));
    }
    s.spread = std::sqrt (variance);
    return s;
}
} // namespace drum
