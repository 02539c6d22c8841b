#include "processor/PluginProcessor.h"
#include "processor/TransientSlicer.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The micro-timing of slice mode: each step moves toward where the sample's own slices lie against the
// sixteenth grid, so a sliced loop keeps its feel when its slices are played from the pattern.

namespace
{
constexpr float kWeakSlice = 0.35f; // weaker slices on a step's own cell do not set its timing
constexpr double kNoWeight = 1.0e-6;
} // namespace

double KelvoProcessor::grooveSteps (int track, int step, const SampleBuffer& buffer, double bpm) const
{
    const auto& slices = effects.sliceSettings[track];
    const double amount = juce::jlimit (0.0f, 1.0f, slices.groove.load (relaxed));
    if (amount <= 0.0 || step < 0 || buffer.sampleRate <= 0.0)
        return 0.0;

    const int count = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));
    const bool weighted = slices.strengthCount.load (relaxed) == count;
    const auto weightOf = [&] (int i)
    { return weighted ? juce::jlimit (0.0f, 1.0f, slices.strength[i].load (relaxed)) : 1.0f; };

    const juce::int64 grid = 16 * (juce::int64) slicer::barCount (buffer, slices.bars.load (relaxed), bpm);
    const auto s = (juce::int64) step % grid;

    int lockedSlice = -1;
    if (step < kNumSteps && ((pattern.activeMask[track].load (relaxed) >> step) & 1u) != 0)
    {
        const float lock = pattern.plSlice[track][step].load (relaxed);
        const double rounded = std::isnan (lock) ? 0.0 : std::round ((double) lock);
        lockedSlice = rounded >= 0.0 && rounded < SliceSettings::kMaxSlices ? (int) rounded : -2;
    }

    double barOffset = 0.0, barWeight = 0.0, beatOffset = 0.0, beatWeight = 0.0;
    for (int i = 0; i < count; ++i)
    {
        juce::int64 cell = 0;
        double d = 0.0;
        if (i > 0)
        {
            const double position = (double) slices.start[i].load (relaxed) * (double) grid;
            if (! (std::abs (position) < 1.0e15)) // not a position in the sample
                continue;
            const double nearest = std::round (position);
            cell = (((juce::int64) nearest % grid) + grid) % grid;
            d = juce::jlimit (-0.5, 0.5, position - nearest);
        }

        const double w = weightOf (i);
        if (cell == s)
        {
            if (! weighted || w >= kWeakSlice || i == lockedSlice)
                return amount * d;
        }
        else if (cell % 16 == s % 16)
        {
            barOffset += d * w * w;
            barWeight += w * w;
        }
        if (cell % 4 == s % 4)
        {
            beatOffset += d * w * w;
            beatWeight += w * w;
        }
    }

    if (barWeight > kNoWeight)
        return amount * barOffset / barWeight;
    if (beatWeight > kNoWeight)
        return amount * beatOffset / beatWeight;
    return 0.0;
}
