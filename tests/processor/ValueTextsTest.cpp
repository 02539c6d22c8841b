/*
 * Checks the functions that turn parameter values into display text, and the logarithmic range
 * that maps positions from 0 to 1 onto values. One table pairs a function and an input with the
 * exact text expected, and a single test walks it, so a new text case is just a new row. The
 * looper's denominators and the range are checked as numbers in tests of their own. The tests
 * share no changing state and can run in any order.
 */
#include <gtest/gtest.h>
#include "processor/ValueTexts.h"
#include <set>

using namespace valueText;

namespace
{
struct TextCase
{
    // The formatters share this signature, which lets one loop call them all.
    juce::String (*text) (float);
    // A function pointer cannot print its own name, so the row carries one for the failure
    // message.
    const char* function;
    float value;
    // Held as UTF-8 bytes and decoded before the comparison, because the stretch texts end in a
    // non-ASCII character.
    const char* expected;
};

// Many rows sit beside a switch. 999.6 Hz is still below 1000, so it keeps its unit and rounds to
// "1000 Hz", while 1000 itself becomes "1.0 kHz": the unit is chosen before rounding. The slice
// stretch rows at -0.2 and 1.3 show the input held to 0 to 1.
const TextCase kTextCases[] = {
    { percentText, "percent", 0.52f, "52%" },
    { percentText, "percent", 10.0f, "1000%" },
    { percentText, "percent", 0.125f, "12%" }, // halves go to the even neighbour
    { percentText, "percent", 0.135f, "14%" },
    { offsetPercentText, "offsetPercent", 1.0f, "0%" },
    { offsetPercentText, "offsetPercent", 2.0f, "+100%" },
    { offsetPercentText, "offsetPercent", 0.0f, "-100%" },
    { semitoneText, "semitone", 3.0f, "+3 ST" },
    { semitoneText, "semitone", 0.0f, "0 ST" },
    { semitoneText, "semitone", -12.0f, "-12 ST" },
    { bodyAirText, "bodyAir", 0.0f, "50/50" },
    { bodyAirText, "bodyAir", -1.0f, "100/0" },
    { bodyAirText, "bodyAir", 1.0f, "0/100" },
    { bodyAirText, "bodyAir", 0.5f, "25/75" },
    { frequencyText, "frequency", 150.0f, "150 Hz" },
    { frequencyText, "frequency", 999.4f, "999 Hz" },
    { frequencyText, "frequency", 999.6f, "1000 Hz" },
    { frequencyText, "frequency", 1000.0f, "1.0 kHz" },
    { frequencyText, "frequency", 20000.0f, "20.0 kHz" },
    { millisecondsText, "milliseconds", 375.0f, "375 ms" },
    { driveToneText, "driveTone", 0.0f, "Full" },
    { driveToneText, "driveTone", 0.004f, "Full" },
    { driveToneText, "driveTone", -0.4f, "Dark 40%" },
    { driveToneText, "driveTone", 1.0f, "Bright 100%" },
    { gainText, "gain", 3.0f, "+3.0 dB" },
    { gainText, "gain", 0.0f, "0.0 dB" },
    { gainText, "gain", -2.5f, "-2.5 dB" },
    { gainText, "gain", 0.05f, "0.1 dB" }, // no sign at the threshold itself
    { gainText, "gain", 0.06f, "+0.1 dB" },
    { gainText, "gain", -0.04f, "-0.0 dB" },
    { qText, "q", 1.0f, "Q 1.00" },
    { panText, "pan", 0.0f, "C" },
    { panText, "pan", -0.004f, "C" },
    { panText, "pan", -0.5f, "L50" },
    { panText, "pan", 1.0f, "R100" },
    { looperText, "looper", 0.0f, "OFF" },
    { looperText, "looper", 0.0005f, "OFF" },
    { looperText, "looper", 0.0006f, "1/2" },
    { looperText, "looper", 0.05f, "1/4" },
    { looperText, "looper", 0.1f, "1/8" },
    { looperText, "looper", 0.12f, "1/8" },
    { looperText, "looper", 0.15f, "1/16" },
    { looperText, "looper", 1.0f, "1/128" },
    { looperText, "looper", 3.0f, "1/128" },
    { sliceStretchText, "sliceStretch", 0.0f, "1.00\xc3\x97" },
    { sliceStretchText, "sliceStretch", 0.5f, "1.50\xc3\x97" },
    { sliceStretchText, "sliceStretch", -0.2f, "1.00\xc3\x97" },
    { sliceStretchText, "sliceStretch", 1.3f, "2.00\xc3\x97" },
};
} // namespace

TEST (ValueTexts, EveryFunctionGivesTheDocumentedTexts)
{
    // EXPECT rather than ASSERT, so that one run reports each wrong row.
    for (const auto& c : kTextCases)
        EXPECT_EQ (c.text (c.value), juce::String::fromUTF8 (c.expected)) << c.function << "(" << c.value << ")";
}

TEST (ValueTexts, LooperDivisionsCoverEveryDenominatorFrom16To128)
{
    // The set drops repeats. With 10,001 positions for 113 denominators, each has about 88 chances
    // to turn up.
    std::set<int> seen;
    for (int i = 0; i <= 10000; ++i)
        seen.insert (looperDenominator (0.15f + 0.85f * (float) i / 10000.0f));
    // 128 - 16 + 1 = 113, so this size together with the two ends below leaves no room for a gap.
    EXPECT_EQ (seen.size(), 113u);
    EXPECT_EQ (*seen.begin(), 16);
    EXPECT_EQ (*seen.rbegin(), 128);
}

TEST (LogRange, MapsEndsAndGeometricMiddle)
{
    const auto range = logRange (20.0f, 20000.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
    // 20 to 20,000 spans three factors of ten and 200 lies one factor up, hence a third.
    EXPECT_NEAR (range.convertTo0to1 (200.0f), 1.0f / 3.0f, 1.0e-6f);
    // The middle is the geometric mean: sqrt (20 * 20000) = 632.455, and sqrt (10 * 2000) = 141.42
    // for the other range.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 632.455f, 0.01f);
    EXPECT_NEAR (logRange (10.0f, 2000.0f).convertFrom0to1 (0.5f), 141.42f, 0.01f);
    // The framework clamps positions and values to the range.
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.5f), 20000.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (5.0f), 0.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (30000.0f), 20000.0f);
}
