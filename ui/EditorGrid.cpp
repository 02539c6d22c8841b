#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "platform/RelaxedOrder.h"

// The step grid's edits: what the grid's gestures mean for the selected track's pattern, and the grid's copies
// of the track's steps, timing locks and pans.
//
// The pattern arrays and lock lanes are read by the audio thread and the loop export without locks: every write
// here is a relaxed atomic store, and the on-step masks change only by atomic OR and AND. A block may see a step
// half-written (its new velocity with its old ratchet count); that is all it may see.

namespace
{
constexpr float kNudgeMsPerDelta = 0.5f;        // the grid sends +-20 per click: 10 ms
constexpr double kNudgeShareOfSixteenth = 0.98; // a step never nudges into the next one
constexpr double kSlowestNudgeTempo = 20.0;     // BPM; slower tempos keep this limit
// Slice choice: a strong slice is an onset at least this clear; a loop is 1, 2, 4 or 8 bars.
constexpr float kStrongSlice = 0.35f;
constexpr int kLongestLoopPower = 3;
constexpr double kFallbackTempo = 120.0;

using StepData = KelvoProcessor::StepData;

float clampVelocity (float v) { return juce::jlimit (1.0f, EngineSizes::kFullVelocity, v); }

// What a moved step leaves behind: off, its velocities and shared-lane values kept, everything else at rest.
StepData vacated (StepData d)
{
    d.on = false;
    d.ratchet = 1;
    d.gate = 1;
    d.pan = 0.0f;
    std::fill (std::begin (d.locks), std::end (d.locks), NAN);
    std::fill (std::begin (d.eq), std::end (d.eq), NAN);
    d.cyc = 0;
    return d;
}

// A step written to another place: the shared lanes belong to the place, not to the step.
void transplant (PatternModel& p, int track, int to, StepData d)
{
    d.shuffle = p.plShuffle[to].load (relaxed);
    d.fdbk = p.plFdbk[to].load (relaxed);
    p.setStepData (track, to, d);
}

bool validStep (int step) { return step >= 0 && step < StepGrid::kSteps; }
} // namespace

//==============================================================================
void KelvoEditor::toggleStep (int step, bool on)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step - 1))
        return;
    k->setStep (step, on);
    reloadGridMask();

    const int t = selectedTrack();
    if (! inSlice (t))
        return;

    // In slice mode a step stands for its slice: a new one starts clean on the first slice and takes the focus.
    const int s = step - 1;
    autoSliceLayout[t] = false;
    k->pattern.clearTrackLocks (t, s);
    if (on)
    {
        for (auto& v : k->pattern.velocities[t][s])
            v.store (EngineSizes::kFullVelocity, relaxed);
        k->pattern.plSlice[t][s].store (0.0f, relaxed);
        onSelectionChanged (1u << s, s);
    }
    else if ((selectedSteps >> s) & 1u)
    {
        onSelectionChanged (selectedSteps & ~(1u << s), -1);
    }
    refreshPLockMask();
}

void KelvoEditor::setStepVelocity (int step, float velocity)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step - 1))
        return;
    for (auto& v : k->pattern.velocities[selectedTrack()][step - 1])
        v.store (clampVelocity (velocity), relaxed);
}

void KelvoEditor::setSubVelocity (int step, int sub, float velocity)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    const int hit = juce::jlimit (0, KelvoProcessor::kMaxRatchets - 1, sub);
    k->pattern.velocities[selectedTrack()][step][hit].store (clampVelocity (velocity), relaxed);
}

void KelvoEditor::cycleRatchet (int step)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    const int t = selectedTrack();
    auto& count = k->pattern.ratchets[t][step];
    const int r = count.load (relaxed);
    if (r < KelvoProcessor::kMaxRatchets)
    {
        // A new hit starts at the first hit's velocity.
        const int added = std::max (r, 1);
        k->pattern.velocities[t][step][added].store (k->pattern.velocities[t][step][0].load (relaxed), relaxed);
        count.store (added + 1, relaxed);
    }
    else
    {
        count.store (1, relaxed);
    }

    int values[StepGrid::kSteps];
    k->getRatchets (values);
    stepGrid.setRatchets (values);
    k->getGateLengths (values);
    stepGrid.setGateLengths (values);
    reloadGridVelocities();
}

void KelvoEditor::setGateLength (int step, int length)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    k->pattern.gateLengths[selectedTrack()][step].store (juce::jlimit (1, StepGrid::kSteps, length), relaxed);
}

void KelvoEditor::setPatternLength (int length)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (t >= 0 && t < KelvoProcessor::kNumTracks)
        k->pattern.patternLengths[t].store (juce::jlimit (1, StepGrid::kSteps, length), relaxed);
}

void KelvoEditor::setStepPan (int step, float pan)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    k->pattern.pans[selectedTrack()][step].store (juce::jlimit (-1.0f, 1.0f, pan), relaxed);
}

void KelvoEditor::setStepPitch (int step, float semitones)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    // NaN removes the note; the grid keeps its notes within two octaves, so the value is stored as it comes.
    k->pattern.plPitch[selectedTrack()][step].store (semitones, relaxed);
    refreshPLockMask();
    syncLockDots();
}

//==============================================================================
void KelvoEditor::nudgeSelection (int, float delta)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    // 98 % of a sixteenth at the stored tempo: a nudged step stays before the next one.
    const double bpm = std::max (k->readouts.bpmTimes100.load (relaxed) / 100.0, kSlowestNudgeTempo);
    const auto limit = (float) (60000.0 / bpm * 0.25 * kNudgeShareOfSixteenth);
    auto& lane = k->pattern.plTime[selectedTrack()];
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        if (((selectedSteps >> s) & 1u) == 0)
            continue;
        const float before = lane[s].load (relaxed);
        const float from = std::isnan (before) ? 0.0f : before;
        const float after = juce::jlimit (-limit, limit, from + delta * kNudgeMsPerDelta);
        // Back at exactly no nudge, the step carries no timing lock at all.
        lane[s].store (after == 0.0f ? NAN : after, relaxed);
    }
    refreshTimingData();
    refreshPLockMask();
}

void KelvoEditor::resetNudge (int)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    auto& lane = k->pattern.plTime[selectedTrack()];
    for (int s = 0; s < StepGrid::kSteps; ++s)
        if ((selectedSteps >> s) & 1u)
            lane[s].store (NAN, relaxed);
    refreshTimingData();
    refreshPLockMask();
}

//==============================================================================
void KelvoEditor::moveStep (int from, int to, bool copy)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (from) || ! validStep (to) || from == to)
        return;
    const int t = selectedTrack();
    const auto source = k->pattern.getStepData (t, from);
    transplant (k->pattern, t, to, source);
    if (! copy)
        k->pattern.setStepData (t, from, vacated (source));
    if (inSlice (t))
        autoSliceLayout[t] = false;

    // A moved step takes its selection and focus along; a copy leaves them.
    auto mask = selectedSteps;
    const juce::uint32 fromBit = 1u << from;
    if (! copy && (mask & fromBit) != 0)
        mask = (mask & ~fromBit) | (1u << to);
    int focus = mask == 0 ? -1 : focusStep;
    if (! copy && focus == from)
        focus = to;

    reloadGridSteps();
    refreshPanPreview();
    refreshTimingData();
    refreshPLockMask();
    if (mask != selectedSteps || focus != focusStep)
        onSelectionChanged (mask, focus);
    syncLockDots();
    syncSampleEditor();
    stepGrid.repaint();
}

void KelvoEditor::moveSelection (juce::uint32 mask, int delta, bool copy)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    StepData moved[StepGrid::kSteps];
    for (int s = 0; s < StepGrid::kSteps; ++s)
        if ((mask >> s) & 1u)
            moved[s] = k->pattern.getStepData (t, s);
    if (! copy)
        for (int s = 0; s < StepGrid::kSteps; ++s)
            if ((mask >> s) & 1u)
                k->pattern.setStepData (t, s, vacated (moved[s]));

    // Steps pushed past either end of the pattern are dropped.
    juce::uint32 landed = 0;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        const int d = s + delta;
        if (((mask >> s) & 1u) == 0 || ! validStep (d))
            continue;
        transplant (k->pattern, t, d, moved[s]);
        landed |= 1u << d;
    }

    if (inSlice (t))
        autoSliceLayout[t] = false;
    reloadGridSteps();
    if ((mask & selectedSteps) != 0)
        onSelectionChanged (landed, focusStep >= 0 ? juce::jlimit (0, StepGrid::kSteps - 1, focusStep + delta) : -1);
    refreshPLockMask();
    refreshTimingData();
    syncLockDots();
}

//==============================================================================
void KelvoEditor::paintSliceLane (int step, int lane, bool painting)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    const int t = selectedTrack();

    // A stroke keeps the slice chosen at its press; a slice picked in the sample editor wins over the lane.
    int slice = -1;
    if (painting && laneStrokeSlice >= 0)
        slice = laneStrokeSlice;
    else if (currentSlice[t] >= 0 && currentSlice[t] < (int) sliceLanes (t).size())
        slice = currentSlice[t];
    else
        slice = sliceForLane (t, step, lane, false);
    if (! painting)
        laneStrokeSlice = slice;

    if (slice < 0)
    {
        // The grid switched the step on in its copy; the mask says otherwise.
        reloadGridMask();
        return;
    }

    playSliceOnStep (t, step, slice);
}

void KelvoEditor::playSliceOnStep (int t, int step, int slice)
{
    // A step that starts to play a slice starts clean: every lock of the track's own lanes but the slice goes.
    auto& pattern = kelvo()->pattern;
    const juce::uint32 bit = 1u << step;
    if ((pattern.activeMask[t].load (relaxed) & bit) == 0)
    {
        pattern.clearTrackLocks (t, step);
        pattern.activeMask[t].fetch_or (bit, relaxed);
        for (auto& v : pattern.velocities[t][step])
            v.store (EngineSizes::kFullVelocity, relaxed);
    }
    pattern.plSlice[t][step].store ((float) slice, relaxed);
    autoSliceLayout[t] = false;

    reloadGridMask();
    reloadGridVelocities();
    refreshPLockMask();
    syncSampleEditor();
}

void KelvoEditor::followStepSlice (int step)
{
    auto* k = kelvo();
    if (k == nullptr || ! validStep (step))
        return;
    const int t = selectedTrack();
    if (((k->pattern.activeMask[t].load (relaxed) >> step) & 1u) == 0)
        return;
    const float lock = k->pattern.plSlice[t][step].load (relaxed);
    const int slice = std::isnan (lock) ? 0 : juce::roundToInt (lock);
    k->mailboxes.sliceAudition.store ((t << 8) | juce::jlimit (0, EditorMailboxes::kMostAuditionedSlice, slice),
                                      relaxed);
    currentSlice[t] = slice;
    followSlice (t, slice);
    syncSampleEditor();
}

int KelvoEditor::sliceForLane (int track, int step, int lane, bool strongOnly)
{
    auto* k = kelvo();
    if (k == nullptr || track < 0 || track >= KelvoProcessor::kNumTracks)
        return -1;
    const auto buffer = k->slots.getPlayableBuffer (track);
    if (buffer == nullptr)
        return -1;

    const auto& lanes = sliceLanes (track);
    const auto& slices = k->effects.sliceSettings[track];
    const int n = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));

    // The loop's length in bars: as set, or the power of two nearest to the sample's length at the tempo.
    int bars = slices.bars.load (relaxed);
    if (bars <= 0)
    {
        const double seconds = buffer->sampleRate > 0.0
                                   ? buffer->numSamples / buffer->sampleRate / std::max (buffer->stretch, 0.01)
                                   : 0.0;
        double bpm = k->readouts.bpmTimes100.load (relaxed) / 100.0;
        if (bpm <= 1.0)
            bpm = kFallbackTempo;
        const auto power = std::lround (std::log2 (std::max (seconds * bpm / 240.0, 1.0)));
        bars = 1 << juce::jlimit (0, kLongestLoopPower, (int) power);
    }
    const double pos = std::fmod (step / (16.0 * bars), 1.0);

    const auto isCandidate = [&] (int i) { return i < (int) lanes.size() && lanes[(size_t) i] == lane; };
    // Every slice counts as strong while the strengths are not those of the current slices.
    const bool strengthsKnown = slices.strengthCount.load (relaxed) == n;
    const auto isStrong = [&] (int i) { return ! strengthsKnown || slices.strength[i].load (relaxed) >= kStrongSlice; };
    bool onlyStrong = false;
    if (strongOnly)
        for (int i = 0; i < n && ! onlyStrong; ++i)
            onlyStrong = isCandidate (i) && isStrong (i);

    int best = -1;
    double bestDistance = 2.0;
    for (int i = 0; i < n; ++i)
    {
        if (! isCandidate (i) || (onlyStrong && ! isStrong (i)))
            continue;
        const double gap = std::abs (slices.start[i].load (relaxed) - pos);
        const double distance = std::min (gap, 1.0 - gap);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

//==============================================================================
void KelvoEditor::reloadGridSteps()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    int counts[StepGrid::kSteps];
    reloadGridMask();
    reloadGridVelocities();
    k->getRatchets (counts);
    stepGrid.setRatchets (counts);
    k->getGateLengths (counts);
    stepGrid.setGateLengths (counts);
}

void KelvoEditor::reloadGridMask()
{
    if (auto* k = kelvo())
        stepGrid.setActiveMask (k->getActiveMask());
}

void KelvoEditor::reloadGridVelocities()
{
    if (auto* k = kelvo())
    {
        float velocities[StepGrid::kSteps * StepGrid::kHits];
        k->getAllVelocities (velocities);
        stepGrid.setVelocities (velocities);
    }
}

void KelvoEditor::refreshTimingData()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const auto& lane = k->pattern.plTime[selectedTrack()];
    bool changed = false;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        const float lock = lane[s].load (relaxed);
        const float ms = std::isnan (lock) ? 0.0f : lock;
        if (stepGrid.nudgeMs[s] != ms)
        {
            stepGrid.nudgeMs[s] = ms;
            changed = true;
        }
    }
    if (changed)
        stepGrid.repaint();
}

void KelvoEditor::refreshPanPreview()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    k->getPans (stepGrid.pans);
    stepGrid.panLane = panLaneShown;
    stepGrid.repaint();
}
