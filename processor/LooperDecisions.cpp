#include "processor/LooperDivision.h"
#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The looper and tape stop of slice-mode tracks are decided once per rolling block, at the first
// sixteenth boundary inside it, just before the track's grid walk; a block spanning several
// boundaries decides only at its first. After the walk the live voices give way to the replay where
// the capture ends, a tape stop that engaged restarts its step, and the editor's read-outs follow.

namespace
{
constexpr float kSwitchOn = 0.5f;
constexpr float kDivisionFromBoundary = 0.15f; // sixteenths and shorter captures start at the boundary
constexpr double kGridEpsilon = 1.0e-9;
constexpr double kFarSamples = 1.0e15; // keeps absurd tempos inside the integer range
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// Samples from the block's start to a song position, rounded to the nearest.
int64_t samplesTo (const EngineBlock& block, double beats)
{
    return std::llround (juce::jlimit (-kFarSamples, kFarSamples, (beats - block.ppq) * block.samplesPerBeat));
}

// The sample of the block holding a song position inside it.
int offsetIn (const EngineBlock& block, double beats)
{
    const double at = std::trunc (0.5 + (beats - block.ppq) * block.samplesPerBeat);
    return (int) juce::jlimit (0.0, (double) (block.n - 1), at);
}

// The repeated length and the replay level follow the division of R without a new capture.
void updateSegment (LooperState& looper, float repeat, double samplesPerBeat)
{
    const auto division = LooperDivision::of (repeat);
    looper.segment = (int) std::max<int64_t> (
        1, std::min<int64_t> (division.segmentSamples (samplesPerBeat), looper.captureLength));
    looper.gainTarget = division.gainTarget;
}
} // namespace

void KelvoProcessor::runLooperDecisions (int t, EngineBlock& block)
{
    auto& looper = chain.loopers[t];
    const auto& p = paramPtrs.tracks[t];
    const auto* sound = block.buffer (t);
    // Without a history (before any preparation) there is nothing to replay: the track stays live.
    const bool eligible = sound != nullptr && sound->numSamples > 0 && ! sound->hasFM &&
                          p.sliceMode->load (relaxed) > kSwitchOn && chain.historyBuffers[t].getNumSamples() > 0;
    const bool boundaryInBlock = block.boundary < block.ppqEnd;
    const double spb = block.samplesPerBeat;

    // A replay that stops ends exactly at the boundary. Never later than an earlier end: a tape stop
    // may already have cut it short, and a lifted end would replay a scrap before the boundary.
    const auto endReplayAtBoundary = [&]
    {
        const auto boundary = chain.historyPos + samplesTo (block, block.boundary);
        looper.replayUntil = std::min<int64_t> (looper.replayUntil, boundary);
    };

    if (! eligible)
    {
        if (boundaryInBlock)
        {
            if (looper.looping)
                endReplayAtBoundary();
            looper.looping = looper.tapeOn = false;
        }
        else if (looper.looping)
        {
            updateSegment (looper, 0.0f, spb);
        }
        return;
    }

    const float knob = p.repeat->load (relaxed);
    if (! boundaryInBlock)
    {
        if (looper.looping)
            updateSegment (looper, looper.lockValue >= 0.0f ? looper.lockValue : knob, spb);
        return;
    }

    const int length = juce::jlimit (1, kNumSteps, pattern.patternLengths[t].load (relaxed));
    const int s = (int) LooperState::floorMod (block.boundaryIndex, length);
    const int64_t pass = (block.boundaryIndex - s) / length;
    const auto cycle = PatternModel::cyclePass (pattern.cycleFlags[t][s].load (relaxed), pass);
    // The locks count on a pass that skips the step, not on one that plays it with its locks off.
    const bool locksApply = cycle != StepPass::locksOff;
    const float repeatLock = pattern.plRep[t][s].load (relaxed);
    const float tapeLock = pattern.plTape[t][s].load (relaxed);
    const bool repeatLocked = locksApply && ! std::isnan (repeatLock);
    const bool tapeLocked = locksApply && ! std::isnan (tapeLock);

    looper.lockValue = repeatLocked ? repeatLock : -1.0f;
    const float repeat = repeatLocked ? repeatLock : knob;
    const bool lockStart = repeatLocked && repeatLock > valueText::kLooperOffBelow;

    const bool tapeWanted = (tapeLocked ? tapeLock : p.tapeStop->load (relaxed)) > kSwitchOn;
    const bool stepPlays = ((pattern.activeMask[t].load (relaxed) >> s) & 1u) != 0 && cycle != StepPass::skipped;
    const bool looping0 = looper.looping;
    // The tape stop engages only on a step that plays, and holds until it is switched off.
    looper.tapeOn = tapeWanted && (stepPlays || looper.tapeOn);

    if (repeat > valueText::kLooperOffBelow)
    {
        if (lockStart || ! looping0)
        {
            // Longer divisions capture the division the boundary lies in, which may have begun
            // already and is then taken from the history; a step's own lock captures from its step.
            const auto division = LooperDivision::of (repeat);
            const double cz = division.captureBeats;
            const double start = lockStart || repeat >= kDivisionFromBoundary
                                     ? block.boundary
                                     : cz * std::floor (block.boundary / cz + kGridEpsilon);
            looper.captureEnd = start + cz;
            const int64_t from = samplesTo (block, start);
            const int64_t to = samplesTo (block, looper.captureEnd);
            looper.base = chain.historyPos + from;
            looper.replayFrom = chain.historyPos + to;
            // Never more than half the history, so replayed audio is never overwritten while read.
            looper.captureLength = (int) std::min<int64_t> (to - from, chain.historyBuffers[t].getNumSamples() / 2);
            looper.replayUntil = kForever;
            looper.startStep = (int) LooperState::floorMod (std::llround (4.0 * start), length);
        }
        updateSegment (looper, repeat, spb);
        looper.looping = true;
    }
    else if (looping0)
    {
        endReplayAtBoundary();
        looper.looping = false;
    }
}

void KelvoProcessor::runLooperAfterWalk (int t, EngineBlock& block)
{
    auto& looper = chain.loopers[t];

    // Live voices give way to the replay where the capture ends. Cut after the walk, so a hit the
    // walk started just before the capture end in this block does not ring on over its own replay.
    if (looper.looping && block.ppq <= looper.captureEnd && looper.captureEnd < block.ppqEnd)
        endTrackVoicesAt (t, offsetIn (block, looper.captureEnd));

    if (looper.tapeOn && ! block.tapeAtStart[t] && block.hasSound (t))
        engageTapeStop (t, block);

    int shownStep = -1;
    if (looper.tapeOn && looper.tapeStep >= 0)
        shownStep = looper.tapeStep;
    else if (looper.looping)
        shownStep = std::max (looper.startStep, -1);
    readouts.loopStep[t].store (shownStep, relaxed);
    const float beats = looper.tapeOn ? -1.0f : (float) (looper.segment / std::max (block.samplesPerBeat, 1.0));
    readouts.loopBeats[t].store (beats, relaxed);
}
