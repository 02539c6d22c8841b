/*
 * Each formatter scales a parameter value into display units, rounds it and adds a sign, word or
 * unit. Whole numbers go through roundEven, fractional ones through fixed. Neutral words such as
 * "C" are chosen from the rounded number, so text and number cannot disagree.
 */
#include "processor/ValueTexts.h"
#include <charconv>
#include <cmath>

namespace valueText
{
namespace
{
// Rounds to the nearest integer with halves to the even neighbour, in single precision.
int roundEven (float x) { return (int) std::nearbyint (x); }

juce::String signedInt (int n, bool plusWhenPositive)
{
    return (plusWhenPositive && n > 0 ? "+" : "") + juce::String (n);
}
} // namespace

juce::String fixed (double v, int decimals)
{
    char text[64];
    // to_chars writes no terminator, so the string's length comes from the returned end pointer.
    const auto result = std::to_chars (text, text + sizeof (text), v, std::chars_format::fixed, decimals);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String percentText (float v) { return juce::String (roundEven (v * 100.0f)) + "%"; }

juce::String offsetPercentText (float v) { return signedInt (roundEven ((v - 1.0f) * 100.0f), true) + "%"; }

juce::String semitoneText (float v) { return signedInt (roundEven (v), true) + " ST"; }

juce::String bodyAirText (float v)
{
    // Only one share is rounded and the other is its remainder, so the pair sums to 100: 0.25
    // gives 62.5, then 62, shown as "38/62".
    const int air = roundEven (v * 50.0f + 50.0f);
    return juce::String (100 - air) + "/" + juce::String (air);
}

juce::String frequencyText (float v)
{
    if (v < 1000.0f)
        return juce::String (roundEven (v)) + " Hz";
    return fixed (v / 1000.0f, 1) + " kHz";
}

juce::String millisecondsText (float v) { return juce::String (roundEven (v)) + " ms"; }

juce::String driveToneText (float v)
{
    const int n = roundEven (v * 100.0f);
    if (n == 0)
        return "Full";
    return n < 0 ? "Dark " + juce::String (-n) + "%" : "Bright " + juce::String (n) + "%";
}

// The plus waits until one decimal can show it: 0.04 reads "0.0 dB", 0.06 reads "+0.1 dB".
juce::String gainText (float v) { return (v > 0.05f ? "+" : "") + fixed (v, 1) + " dB"; }

juce::String qText (float v) { return "Q " + fixed (v, 2); }

juce::String panText (float v)
{
    const int n = roundEven (v * 100.0f);
    if (n == 0)
        return "C";
    return n < 0 ? "L" + juce::String (-n) : "R" + juce::String (n);
}

int looperDenominator (float v)
{
    const float x = std::min (v, 1.0f);
    if (x < 0.05f)
        return 2;
    if (x < 0.1f)
        return 4;
    if (x < 0.15f)
        return 8;
    // The rest of the range splits into 113 equal steps: 0.575 gives 56, so 72. At 1 the floor
    // reaches 113, and the cap of 112 keeps the result at 128.
    const float steps = std::floor ((x - 0.15f) / 0.85f * 113.0f);
    return 16 + (int) std::min (112.0f, std::max (0.0f, steps));
}

juce::String looperText (float v)
{
    if (v <= kLooperOffBelow)
        return "OFF";
    return "1/" + juce::String (looperDenominator (v));
}

juce::String sliceStretchText (float v)
{
    return fixed (juce::jlimit (0.0f, 1.0f, v) + 1.0f, 2) + juce::String (juce::CharPointer_UTF8 ("\xc3\x97"));
}

juce::AudioParameterFloatAttributes withValueText (juce::String (*f) (float))
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction ([f] (float value, int)
                                                                              { return f (value); });
}

juce::NormalisableRange<float> logRange (float start, float end)
{
    // The second function inverts the first; both bounds must be nonzero and share a sign. From 20
    // to 20000, p = 0.5 gives about 632.
    return { start, end, [] (float s, float e, float p) { return s * std::pow (e / s, p); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); } };
}
} // namespace valueText
