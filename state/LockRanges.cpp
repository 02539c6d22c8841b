/*
 * Fills a table of accepted values per lock lane from the ranges of the matching parameters, and
 * holds single values to such a range. The constructor's loop skips the null entries of the lane
 * table, and the two lanes concerned are set by hand after it, so kTimeLane and kSliceLane must
 * stay the indices of those nulls.
 */
#include "state/LockRanges.h"
#include <cmath>
#include "processor/SliceSettings.h"

namespace
{
// The parameter each per-track lane stands in for, in step-data order; null for the lanes without one.
const char* const kLaneParams[EngineSizes::kNumTrackLocks] = {
    "pitch0", "lpCutoff0", "hpCutoff0", "attack0", "decay0",  "reverse0",  nullptr,   "trimStart0", "trimEnd0",
    "delay0", "level0",    "reverb0",   nullptr,   "bright0", "tapeStop0", "repeat0", "slStretch0"
};
constexpr int kTimeLane = 6;
constexpr int kSliceLane = 12;

const char* const kEqLaneParams[EngineSizes::kNumEqLocks] = { "eqHp0",    "eqLp0",    "eq1Freq0",
                                                              "eq1Gain0", "eq2Freq0", "eq2Gain0" };

juce::Range<float> rangeOf (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    const auto* param = parameters.getParameter (id);
    jassert (param != nullptr);
    const auto& range = param->getNormalisableRange();
    return { range.start, range.end };
}
} // namespace

LockRanges::LockRanges (const juce::AudioProcessorValueTreeState& parameters)
{
    for (int k = 0; k < EngineSizes::kNumTrackLocks; ++k)
        if (kLaneParams[k] != nullptr)
            track[k] = rangeOf (parameters, kLaneParams[k]);
    // 60000 / 20 * 0.25 * 0.98 makes the limit 735 ms to either side.
    track[kTimeLane] = { -kMaxNudgeMs, kMaxNudgeMs };
    // Slices count from 0, so the highest value is one below the slice count.
    track[kSliceLane] = { 0.0f, (float) (SliceSettings::kMaxSlices - 1) };

    for (int k = 0; k < EngineSizes::kNumEqLocks; ++k)
        eq[k] = rangeOf (parameters, kEqLaneParams[k]);
    shuffle = rangeOf (parameters, "shuffle");
    feedback = rangeOf (parameters, "masterFdbk");
}

float LockRanges::limit (juce::Range<float> range, float v)
{
    // Tested before clipping, which would turn an infinity into the nearest end of the range and
    // so into a real lock.
    if (! std::isfinite (v))
        return NAN;
    return range.clipValue (v);
}
