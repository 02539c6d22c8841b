#pragma once
#include "synthesis/DrumMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace drum::fmdetail
{
// The FM voice's table sine, shared by its operator cores.

// The voice's sine table: 4097 values of sin(2 pi i / 4096). It is built while the program starts
// (static initialisation of the FM voice's code), so no voice on the audio thread ever builds it; an
// earlier caller during start-up builds it safely on first use.
const std::vector<float>& sinTable();

// The table sine of an angle in radians, linearly interpolated; negative angles wrap correctly.
double fastSin (double x) noexcept;

constexpr int kTableSize = 4096;
using math::kTwoPi;
constexpr double kTableStepsPerRadian = 651.8986469044033; // 4096 / 2 pi

// Adding and taking away 1.5 x 2^52 rounds a number below 2^51 in size to the nearest whole number,
// which then sits in the low bits of the sum (default rounding mode).
constexpr double kRoundingShift = 6755399441055744.0;
constexpr double kLargestShifted = 2251799813685248.0; // 2^51

// The table as the interpolation reads it: for each step j the value T[j] and the slope T[j + 1] - T[j],
// both as the double arithmetic of the interpolation makes them, side by side so that one load fetches
// both. Row 0 repeats the last step and row j + 1 holds step j, so that the steps on both sides of a
// nearest whole number lie next to each other, the wrap included.
struct SineSteps
{
    double row[kTableSize + 1][2];

    const double* step (size_t j) const noexcept { return row[j + 1]; }
};

// The table steps, built with the sine table while the program starts.
const SineSteps& sineSteps() noexcept;

// The table sine of an angle whose table position k is too large for the rounding shift, or not a
// number: floor and wrap by the library. Positions beyond 2^52 are whole numbers, so they land exactly
// on a table value. An infinite or not-a-number angle has no place on the circle and gives 0.
double wideTableSin (const SineSteps& steps, double k) noexcept;

// The table sine: k = x x 4096 / 2 pi; its floor i wraps to the table step j = i modulo 4096 (the low
// 12 bits, so negative angles wrap correctly); S = T[j] + (T[j + 1] - T[j]) x (k - i). The floor is the
// nearest whole number, one less where that lies above k.
// Unchecked, the caller has made sure that the angle is within reach of the rounding shift.
template <bool checked = true>
inline double tableSin (const SineSteps& steps, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    if (checked && ! (std::abs (k) < kLargestShifted))
        return wideTableSin (steps, k);
    const double shifted = k + kRoundingShift;
    const double nearest = shifted - kRoundingShift;
    const bool above = nearest > k;
    int64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const auto j = static_cast<size_t> ((bits - static_cast<int64_t> (above)) & (kTableSize - 1));
    const double whole = above ? nearest - 1.0 : nearest;
    const double* e = steps.step (j);
    return e[0] + e[1] * (k - whole);
}
} // namespace drum::fmdetail
