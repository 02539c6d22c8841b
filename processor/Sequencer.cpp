#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The sequencer: in every rolling block each track walks the sixteenth grid positions that may sound
// inside the block and starts one voice per ratchet hit that falls inside it and has not fired yet.
// There is no clock of its own: the grid is the host's song position.

namespace
{
constexpr double kJumpBeats = 0.125;             // a smaller gap between blocks counts as continuous play
constexpr double kEarlySixteenths = 2.5;         // swing, timing locks and groove can pull a step this far
constexpr juce::int64 kCandidatesPastBlock = 64; // bound on a walk that locks keep from ending
constexpr double kSwingBeats = 0.125;            // a full swing delays odd sixteenths by a thirty-second
constexpr double kGrooveBeats = 0.25;            // groove offsets come in sixteenths

juce::int64 floorDiv (juce::int64 a, juce::int64 b)
{
    const auto q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int floorMod (juce::int64 a, int b) { return (int) (a - floorDiv (a, b) * b); }
} // namespace

void KelvoProcessor::runSequencer (EngineBlock& block)
{
    const bool continuous = sequencer.lastPpqEnd > -1e17 && std::abs (block.ppq - sequencer.lastPpqEnd) < kJumpBeats;
    if (! continuous)
        for (auto& fired : sequencer.firedUpTo)
            fired = std::numeric_limits<juce::int64>::min();

    sequencer.shuffleSmoothed.setTargetValue (paramPtrs.shuffle->load (relaxed));
    block.shuffle = sequencer.shuffleSmoothed.skip (block.n);

    block.ppqEnd = block.ppq + block.n / block.samplesPerBeat;
    block.boundary = std::ceil (4.0 * block.ppq - 1.0e-9) / 4.0;
    block.boundaryIndex = std::llround (4.0 * block.boundary);

    for (int t = 0; t < kNumTracks; ++t)
    {
        block.loopingAtStart[t] = chain.loopers[t].looping;
        block.tapeAtStart[t] = chain.loopers[t].tapeOn;
        block.captureEndAtStart[t] = chain.loopers[t].captureEnd;
        runLooperDecisions (t, block);
        walkGrid (t, block);
        runLooperAfterWalk (t, block);
    }

    sequencer.lastPpqEnd = block.ppqEnd;
    sequencer.wasPlaying = true;
    sequencer.recordReady = true;
    sequencer.recordPpq = block.ppq;
    sequencer.recordShuffle = block.shuffle;
    sequencer.feedbackStep = floorMod ((juce::int64) std::floor (4.0 * block.ppq), kNumSteps);
}

bool KelvoProcessor::silencedAt (int track, int offset) const
{
    if (chain.silenceChangeAt[track] >= 0 && offset >= chain.silenceChangeAt[track])
        return chain.pendingSilenced[track];
    return chain.silenced[track];
}

void KelvoProcessor::walkGrid (int t, EngineBlock& block)
{
    const int length = juce::jlimit (1, kNumSteps, pattern.patternLengths[t].load (relaxed));
    const auto* sound = block.buffer (t);
    const bool sliced = sound != nullptr && ! sound->hasFM && paramPtrs.tracks[t].sliceMode->load (relaxed) > 0.5f;
    const juce::uint32 mask = pattern.activeMask[t].load (relaxed);
    const auto isOn = [mask] (int step) { return ((mask >> step) & 1u) != 0; };

    const double ppq = block.ppq, ppqEnd = block.ppqEnd, spb = block.samplesPerBeat;
    const int n = block.n;
    // A moment belongs to the block that holds its nearest sample. Song positions from a host are
    // rounded, so a step can lie a hair before a block's end: it then plays at the next block's first
    // sample, not one sample early at this block's last.
    const auto nearestSample = [&] (double beats) { return std::floor (0.5 + spb * (beats - ppq)); };
    const auto inBlock = [n] (double sample) { return sample >= 0.0 && sample < n; };

    // The looper's state at a moment of the block: as it was before the boundary, as decided from it on.
    const auto looperSwallows = [&] (double x)
    {
        const bool before = x < block.boundary;
        const bool tape = before ? block.tapeAtStart[t] : chain.loopers[t].tapeOn;
        const bool looping = before ? block.loopingAtStart[t] : chain.loopers[t].looping;
        const double captureEnd = before ? block.captureEndAtStart[t] : chain.loopers[t].captureEnd;
        return tape || (looping && x >= captureEnd);
    };

    const auto first = (juce::int64) std::ceil (4.0 * ppq - kEarlySixteenths);
    const auto last = (juce::int64) std::ceil (4.0 * ppqEnd) + kCandidatesPastBlock;
    for (auto c = first; c <= last; ++c)
    {
        const int s = floorMod (c, length);
        const juce::int64 p = floorDiv (c, length);
        const auto pass = PatternModel::cyclePass (pattern.cycleFlags[t][s].load (relaxed), p);
        const bool locksOff = pass == StepPass::locksOff;
        const bool skipped = pass == StepPass::skipped;
        const bool on = isOn (s);

        const float swingLock = pattern.plShuffle[s].load (relaxed);
        const double swing = ! std::isnan (swingLock) && ! locksOff ? (double) swingLock : block.shuffle;
        double time = (double) c / 4.0 + ((c & 1) != 0 ? swing * kSwingBeats : 0.0);
        const float timeLockMs = pattern.plTime[t][s].load (relaxed); // applies on locks-off passes too
        if (! std::isnan (timeLockMs))
            time += timeLockMs / 1000.0 * block.tempo / 60.0;
        if (sliced && on)
            time += kGrooveBeats * grooveSteps (t, s, *sound, block.tempo);

        if (! (time < ppqEnd))
            break;

        if (const double at = nearestSample (time); inBlock (at))
        {
            readouts.playStep[t].store (s, relaxed);
            readouts.playCycle[t].store (p, relaxed);
            if (block.markCount[t] < EngineBlock::kMaxMarks)
                block.marks[t][block.markCount[t]++] = { (int) at, s, locksOff, skipped };
        }
        if (! on || skipped)
            continue;

        const int hits = juce::jlimit (1, kMaxRatchets, pattern.ratchets[t][s].load (relaxed));
        const double spacing = 0.25 / hits;
        for (int i = 0; i < hits; ++i)
        {
            const double hitTime = time + i * spacing;
            const double at = nearestSample (hitTime);
            if (! inBlock (at))
                continue;
            const juce::int64 order = 4 * c + i;
            if (sequencer.firedUpTo[t] >= order)
                continue;

            const double exact = spb * (hitTime - ppq);
            const int offset = (int) at;
            if (silencedAt (t, offset) || looperSwallows (std::max ((double) c / 4.0, hitTime)))
            {
                sequencer.firedUpTo[t] = order; // consumed: unmuting later does not bring it back
                continue;
            }

            Trigger trigger;
            trigger.gate = (int) (spb * spacing);
            trigger.ignoreLocks = locksOff;
            trigger.lateBy = juce::jlimit (-0.5, 0.5, offset - exact);
            const int nextStep = floorMod (c + 1, length);
            const auto nextPass = PatternModel::cyclePass (pattern.cycleFlags[t][nextStep].load (relaxed),
                                                           floorDiv (c + 1, length));
            trigger.nextStepPlays = isOn (nextStep) && nextPass != StepPass::skipped ? 1 : 0;

            // A gate over several steps ties the last hit to the next active step of the pattern.
            const int gateSteps = pattern.gateLengths[t][s].load (relaxed);
            if (gateSteps >= 2 && i == hits - 1)
            {
                int m = std::min ({ gateSteps, length - s, kNumSteps });
                for (int j = s + 1; j < s + m; ++j)
                {
                    if (isOn (j))
                    {
                        m = j - s;
                        break;
                    }
                }
                if (m >= 2)
                {
                    trigger.gate = (int) (spb * 0.25 * ((m - 1) + 1.0 / hits));
                    trigger.forceGate = true;
                }
            }

            const float velocity = pattern.velocities[t][s][i].load (relaxed) / EngineSizes::kFullVelocity;
            triggerVoice (t, offset, velocity * velocity, sound, s, trigger);
            readouts.triggerCount[t].fetch_add (1, relaxed);
            sequencer.firedUpTo[t] = order;
        }
    }
}
