#pragma once
#include "synthesis/ParamSpec.h"

#include <vector>

namespace drum
{
// A schema row's range seen as 0..1, the space in which the generator varies values: logarithmic rows
// by ratio, the others linearly. All in single precision, as the values are stored. A logarithmic row
// whose range starts at 0 counts from 0.000001.

// The value limited to the row's range.
float rowClamp (const ParamSpec& row, float value) noexcept;

// The value's place in the row's range, 0 at lo and 1 at hi; the value is clamped first.
float rowNormalise (const ParamSpec& row, float value) noexcept;

// The value at place t of the row's range (t is not limited here).
float rowDenormalise (const ParamSpec& row, float t) noexcept;

// How a set of placed values (0..1) spreads: the population standard deviation, and the lowest and
// highest value. With no values the spread is 0, the lowest 1 and the highest 0.
struct PlacedSpread
{
    double spread = 0.0;
    double low = 1.0;
    double high = 0.0;
};

PlacedSpread spreadOf (const std::vector<float>& placed) noexcept;

// Added to a row's spread where the generator and the tweaks move values, so that a row every seed
// agrees on still moves a little.
constexpr double kSpreadFloor = 0.02;
} // namespace drum
