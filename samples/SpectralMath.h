#pragma once
#include <cmath>

// Small numeric helpers shared by the resynthesis stages.
namespace resynth
{
constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kTwoPi = 2.0 * kPi;

// Integer nearest to x, halves away from zero.
inline int nearest (double x) { return (int) std::lround (x); }

// x wrapped into -pi..pi: x - 2 pi nearest(x / 2 pi).
inline double princarg (double x) { return x - kTwoPi * std::round (x / kTwoPi); }

// Phase of a complex value given as parts; 0 for an empty value.
inline double phaseOf (double re, double im) { return (re == 0.0 && im == 0.0) ? 0.0 : std::atan2 (im, re); }
} // namespace resynth
