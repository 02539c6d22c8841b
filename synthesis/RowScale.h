#pragma once
#include "synthesis/ParamSpec.h"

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
} // namespace drum
