#include "processor/PluginProcessor.h"
#include <cmath>
#include <numeric>
#include "platform/RelaxedOrder.h"

// How long an exported loop is and how much must play before it: the loop holds whole patterns and
// whole cycle sequences (up to 512 steps), and the render plays the pattern for as long before it as
// sample, delay and reverb tails ring, so the loop repeats without a gap or a cut tail.

namespace
{
constexpr juce::uint32 kCountAboveOne = 0xE00u; // a cycle count field of 2 or more
constexpr int kMostCycles = 8;
constexpr double kSampleTailShare = 4.0;    // a sample rings for four times its length ...
constexpr double kLongestSampleTail = 30.0; // ... at most this long
constexpr double kLongestDelayTail = 60.0;
constexpr float kMostFeedback = 0.999f;
constexpr double kSixtyDbNepers = -6.907755278982137;     // ln (0.001): repeats 60 dB down
constexpr double kShortestRoom = 0.1, kRoomGrowth = 70.0; // 0.1 s at size 0, 7 s at size 1
constexpr double kMasterFeedbackTail = 2.0;
constexpr float kDuckOff = 0.001f;

// Bytes per frame: the stereo mix of the span, the ducking levels, the stereo loop returned.
constexpr int kMixBytes = 2 * (int) sizeof (float), kDuckBytes = (int) sizeof (float),
              kLoopBytes = 2 * (int) sizeof (float);

bool anyAbove (const std::atomic<float> (&lane)[KelvoProcessor::kNumSteps], float amount)
{
    for (const auto& lock : lane)
        if (lock.load (relaxed) > amount) // no lock (NaN) counts as 0
            return true;
    return false;
}
} // namespace

double LoopPlan::renderTempo (double bpm)
{
    return std::isnan (bpm) ? kDefaultBpm : juce::jlimit (kMinBpm, kMaxBpm, bpm);
}

int KelvoProcessor::cycleMultiple (int track) const
{
    int multiple = 1;
    for (const auto& word : pattern.cycleFlags[track])
    {
        const juce::uint32 w = word.load (relaxed);
        if ((w & kCountAboveOne) == 0)
            continue;
        const int count = std::min ((int) ((w >> 8) & 15u), kMostCycles);
        multiple = multiple / std::gcd (multiple, count) * count;
    }
    return multiple;
}

int KelvoProcessor::trackLoopSteps (int track) const
{
    const int length = juce::jlimit (1, kNumSteps, pattern.patternLengths[track].load (relaxed));
    const int steps = cycleMultiple (track) * length;
    // Capped to whole patterns, though not always whole cycle sequences.
    return steps > LoopPlan::kMaxLoopSteps ? LoopPlan::kMaxLoopSteps - LoopPlan::kMaxLoopSteps % length : steps;
}

int KelvoProcessor::loopSteps (const juce::Array<int>& tracks) const
{
    int steps = 1;
    for (int t : tracks)
        if (t >= 0 && t < kNumTracks)
            steps = std::max (steps, trackLoopSteps (t));
    return steps;
}

double KelvoProcessor::tailSeconds (const juce::Array<int>& tracks, bool withMaster, double bpm) const
{
    double tail = 0.0;
    for (int t : tracks)
    {
        if (t < 0 || t >= kNumTracks)
            continue;
        if (const auto buffer = slots.getPlayableBuffer (t);
            buffer != nullptr && buffer->numSamples > 0 && buffer->sampleRate > 0.0)
            tail = std::max (tail,
                             std::min (kLongestSampleTail, buffer->numSamples * kSampleTailShare / buffer->sampleRate));

        if (paramPtrs.tracks[t].delay->load (relaxed) > 0.0f || anyAbove (pattern.plDly[t], 0.0f))
        {
            const auto& fx = effects.delayFx[t];
            const double time = fx.sync.load (relaxed) ? fx.beats.load (relaxed) * 60.0 / LoopPlan::renderTempo (bpm)
                                                       : fx.timeMs.load (relaxed) / 1000.0;
            const float feedback = fx.feedback.load (relaxed);
            tail = std::max (
                tail, feedback > 0.0f
                          ? std::min (kLongestDelayTail,
                                      time * (1.0 + kSixtyDbNepers / std::log (std::min (kMostFeedback, feedback))))
                          : time);
        }

        if (paramPtrs.tracks[t].reverb->load (relaxed) > 0.0f || anyAbove (pattern.plRvb[t], 0.0f))
        {
            const auto& fx = effects.reverbFx[t];
            tail = std::max (tail, fx.preDelayMs.load (relaxed) / 1000.0 +
                                       kShortestRoom *
                                           std::pow (kRoomGrowth, juce::jlimit (0.0f, 1.0f, fx.size.load (relaxed))));
        }
    }
    if (withMaster && paramPtrs.masterFdbk->load (relaxed) > 0.0f)
        tail += kMasterFeedbackTail;
    return tail;
}

LoopPlan KelvoProcessor::planLoop (const juce::Array<int>& tracks, bool withMaster, double bpm, double sampleRate) const
{
    LoopPlan plan;
    plan.bpm = LoopPlan::renderTempo (bpm);
    plan.loopSteps = loopSteps (tracks);
    plan.samplesPerStep = 60.0 / plan.bpm * 0.25 * sampleRate;
    const double loopFrames = plan.loopSteps * plan.samplesPerStep;
    plan.loopSamples = loopFrames < 2.0 ? 1 : (int) std::min (loopFrames, (double) std::numeric_limits<int>::max());
    plan.tailSeconds = tailSeconds (tracks, withMaster, plan.bpm);
    plan.preRollLoops = (int) std::min (std::ceil (plan.tailSeconds * sampleRate / plan.loopSamples), 1.0e6);
    plan.spanFrames = ((juce::int64) plan.preRollLoops + 1) * plan.loopSamples;
    for (int t : tracks)
        plan.sidechain = plan.sidechain ||
                         (t > 0 && t < kNumTracks && effects.driveFx[t].sidechain.load (relaxed) > kDuckOff);
    plan.workingBytes = plan.spanFrames * (kMixBytes + (plan.sidechain ? kDuckBytes : 0)) +
                        (juce::int64) plan.loopSamples * kLoopBytes;
    return plan;
}
