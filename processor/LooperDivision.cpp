/*
 * Turns a repeat value into a note division with its replay level, and scales that division to
 * samples.
 */
#include "processor/LooperDivision.h"
#include "processor/ValueTexts.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double kBeatsPerWhole = 4.0;
constexpr double kUnityDenominator = 16.0; // sixteenths and longer replay at full level
constexpr double kGainCurve = 0.25;
constexpr double kLongestSegment = 1.0e15; // keeps absurd tempos inside the integer range
} // namespace

LooperDivision LooperDivision::of (float repeat)
{
    LooperDivision d;
    d.denominator = valueText::looperDenominator (std::clamp (repeat, 0.0f, 1.0f));
    d.captureBeats = kBeatsPerWhole / d.denominator;
    // Denominator 64 gives (16 / 64)^0.25, about 0.71.
    d.gainTarget = (float) std::pow (std::min (kUnityDenominator / d.denominator, 1.0), kGainCurve);
    return d;
}

int64_t LooperDivision::segmentSamples (double samplesPerBeat) const
{
    const double samples = captureBeats * samplesPerBeat;
    // An infinite or NaN length fails the comparison and takes the cap, so llround gets a finite
    // value.
    return std::llround (samples < kLongestSegment ? std::max (samples, 0.0) : kLongestSegment);
}
