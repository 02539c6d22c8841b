/*
 * Turns gestures on the sample view into parameter changes, per-step locks and a per-track view
 * position, and keeps a track's slices matched to its sound. A trim drag writes the track's
 * parameters, or the locks of the selected steps when there are any. Slice starts are fractions of
 * the sound held in atomics: refreshSlices computes them, layoutSlicesOnSteps turns them into
 * pattern steps, and sliceLanes derives cached lanes and strengths from them. The autoSliceLayout
 * flag decides whether changed slices may rewrite the pattern, and picking a slice by hand clears
 * it.
 */
#include "ui/PluginEditor.h"
#include "processor/SliceLanes.h"
#include "processor/SliceRefresher.h"
#include "processor/TransientSlicer.h"
#include "ui/ParameterGesture.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The sample editor's handlers (trim, scroll, zoom, slices, loop, envelopes), the slices laid on the steps
// and the slice lanes.

namespace
{
constexpr float kMostZoom = 32.0f;
// Absorbs float rounding in followSlice, so a slice lying exactly on the view's edge does not
// count as hidden and move the view.
constexpr float kSliceVisibleSlack = 0.0001f;


// Takes a snapshot of the slice starts for one calculation. The count is clamped, so the result
// has at least one entry and the array is never read past its end.
std::vector<float> startsOf (const SliceSettings& slices)
{
    const int n = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));
    std::vector<float> starts ((size_t) n);
    // The first slice starts at 0 whatever is stored for it; followSlice applies the same rule.
    for (int i = 0; i < n; ++i)
        starts[(size_t) i] = i == 0 ? 0.0f : slices.start[i].load (relaxed);
    return starts;
}

// Multiplying before adding makes the stamp depend on order, so the same values in another
// sequence give a different result.
void addToStamp (juce::int64& stamp, juce::int64 value)
{
    // Wrapping 64-bit arithmetic, done unsigned so the wrap is defined.
    stamp = (juce::int64) ((juce::uint64) stamp * 1000003u + (juce::uint64) value);
}
} // namespace

//==============================================================================
float KelvoEditor::samplePlayhead()
{
    auto* k = kelvo();
    if (k == nullptr)
        return -1.0f;
    // A slice voice shows through the slice highlight instead.
    if (inSlice (selectedTrack()))
        return -1.0f;
    const auto& tap = k->readouts.playheadTap;
    const float position = tap.position.load (relaxed);
    // A negative position means nothing to draw and passes through untouched, before the clamp
    // below could turn it into 0.
    if (position < 0.0f)
        return position;
    // Moves the playhead on between audio blocks by the time since the last stamp, at most one and
    // a half blocks, so it stops when updates stop. With 10 ms blocks and a 40 ms old stamp, 15 ms
    // count; at a rate of 0.5 per second that adds 0.0075.
    const double elapsed = juce::jlimit (0.0, 1.5 * tap.blockSeconds.load (relaxed),
                                         (nowMs() - tap.stamp.load (relaxed)) / 1000.0);
    return juce::jlimit (0.0f, 1.0f, position + tap.rate.load (relaxed) * (float) elapsed);
}

void KelvoEditor::trimStarted()
{
    auto* k = kelvo();
    // Remembered for the whole drag, so trimEnded closes exactly the gestures opened here even if
    // the step selection changes before release.
    trimGestureOpen = selectedSteps == 0;
    if (k == nullptr || ! trimGestureOpen)
        return;
    // One host gesture per drag, from press to release.
    const int t = selectedTrack();
    for (const char* id : { "trimStart", "trimEnd" })
        if (auto* p = k->parameters.getParameter (id + juce::String (t)))
            p->beginChangeGesture();
}

// Handle 0 moves the start and any other value the end; the position of the handle not being
// dragged is ignored.
void KelvoEditor::trimChanged (int handle, float start, float end)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    // With steps selected the drag writes their locks and leaves the track's own trim alone.
    if (selectedSteps != 0)
    {
        auto& lane = handle == 0 ? k->pattern.plTrimS : k->pattern.plTrimE;
        for (int s = 0; s < StepGrid::kSteps; ++s)
            if ((selectedSteps >> s) & 1u)
                lane[t][s].store (handle == 0 ? start : end, relaxed);
        refreshPLockMask();
        return;
    }
    if (auto* p = k->parameters.getParameter ((handle == 0 ? "trimStart" : "trimEnd") + juce::String (t)))
    {
        // Set and announced without a gesture of its own, because trimStarted has already opened
        // one for the drag. The value goes in as the parameter's normalised 0 to 1 form.
        p->setValue (handle == 0 ? start : end);
        p->sendValueChangedMessageToListeners (handle == 0 ? start : end);
    }
}

void KelvoEditor::trimEnded()
{
    auto* k = kelvo();
    if (k != nullptr && trimGestureOpen)
    {
        const int t = selectedTrack();
        for (const char* id : { "trimStart", "trimEnd" })
            if (auto* p = k->parameters.getParameter (id + juce::String (t)))
                p->endChangeGesture();
    }
    trimGestureOpen = false;
}

// The view start is kept per track, so each track returns to its own place; the clamp keeps the
// index inside the array.
void KelvoEditor::scrollSampleView (float start) { viewStart[juce::jlimit (0, 7, selectedTrack())] = start; }

// Scales the zoom by the factor while the point under the anchor stays where it is on screen. Zoom
// and view start are stored per track, then pushed to the view by syncSampleEditor.
void KelvoEditor::zoomSampleView (float factor, float anchor)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (! KelvoProcessor::validTrack (t))
        return;

    // The view never zooms out past the whole source sound, nor in past 32 times.
    const int shown = sampleEditor.buffer != nullptr
                          ? juce::jmax (1, juce::roundToInt (sampleEditor.pendingStretch *
                                                             (float) sampleEditor.buffer->numSamples))
                          : 0;
    int sourceFrames = 0;
    {
        // The lock covers only the look at the source pointer, so it is released before the zoom
        // is worked out.
        const juce::SpinLock::ScopedLockType lock (k->slots.slotLock);
        if (k->slots.slotSource[t] != nullptr)
            sourceFrames = k->slots.slotSource[t]->numSamples;
    }
    // The lowest zoom is the source length over the shown length, at most 1. A 48000-frame source
    // shown as 96000 frames allows zooming out to 0.5; with either length unknown the limit is 1.
    float a = shown == 0 || sourceFrames == 0 ? 1.0f : (float) sourceFrames / (float) shown;
    a = juce::jmin (a, 1.0f);

    const float oldZoom = zoom[t];
    const float z = juce::jlimit (a, kMostZoom, oldZoom * factor);
    zoom[t] = z;
    const float oldSpan = sampleEditor.span;
    const float newSpan = oldSpan * oldZoom / z;
    // Keeps the anchor's relative place. From zoom 1, span 1 and start 0, a factor of 2 at anchor
    // 0.6 gives span 0.5 and start 0.3, and 0.6 is still 60 percent across.
    const float start = anchor - (anchor - sampleEditor.viewStart) * newSpan / oldSpan;
    // A span wider than the sound would make the upper limit negative, so it is held at 0 and the
    // view starts at the beginning.
    viewStart[t] = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - newSpan), start);
    syncSampleEditor();
}

//==============================================================================
void KelvoEditor::pickSlice (int slice)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    for (int s = 0; s < StepGrid::kSteps; ++s)
        if ((selectedSteps >> s) & 1u)
            k->pattern.plSlice[t][s].store ((float) slice, relaxed);
    // A slice chosen by hand ends the automatic layout; otherwise the next marker edit would lay
    // the pattern out again over this choice.
    autoSliceLayout[t] = false;
    // Slice and track travel in one atomic value, so a reader never pairs the slice of one press
    // with the track of another. Slice 5 on track 2 becomes 5 | 512 = 517, which needs the slice
    // limit to stay below 256.
    k->mailboxes.sliceAudition.store (juce::jlimit (0, EditorMailboxes::kMostAuditionedSlice, slice) | (t << 8),
                                      relaxed);
    refreshPLockMask();
}

void KelvoEditor::slicesEdited()
{
    const int t = selectedTrack();
    if (KelvoProcessor::validTrack (t) && autoSliceLayout[t])
        layoutSlicesOnSteps (t);
}

// Plays a slice and makes it the current one without touching the pattern, unlike pickSlice.
void KelvoEditor::auditionSlice (int slice)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    k->mailboxes.sliceAudition.store (juce::jlimit (0, EditorMailboxes::kMostAuditionedSlice, slice) | (t << 8),
                                      relaxed);
    currentSlice[t] = slice;
    syncSampleEditor();
}

// Called with dropped at 0 while the drag moves, which only updates the preview, and with another
// value on release, which places the slice.
void KelvoEditor::dragSliceToGrid (int slice, juce::Point<int> screenPos, int dropped)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();

    // The step under the pointer: cells only, never the gaps between them or beyond the pattern's end.
    int step = -1;
    const auto local = stepGrid.getLocalPoint (nullptr, screenPos).toFloat();
    if (stepGrid.getLocalBounds().toFloat().contains (local))
    {
        // The width left after a 12 pixel margin on each side and 31 gaps of 2 pixels, shared by
        // 32 cells. A 726 pixel grid has 20 pixel cells: step 3 covers 78 up to 98, and 98 to 100
        // is a gap. These numbers must match the way the grid draws its cells.
        const float cell = ((float) stepGrid.getWidth() - 24.0f - 62.0f) / 32.0f;
        for (int i = 0; i < StepGrid::kSteps; ++i)
        {
            const float left = 12.0f + (float) i * (cell + 2.0f);
            if (local.x >= left && local.x < left + cell)
            {
                step = i < stepGrid.patternLength ? i : -1;
                break;
            }
        }
    }

    if (dropped == 0)
    {
        const int previewSlice = step >= 0 ? slice : -1;
        // Repaints only when the preview really changes, since a drag reports many positions
        // inside one cell.
        if (stepGrid.dropStep != step || stepGrid.dropSlice != previewSlice)
        {
            stepGrid.dropStep = step;
            stepGrid.dropSlice = previewSlice;
            stepGrid.repaint();
        }
        return;
    }

    // The preview goes before the checks below, so a drop that places nothing still leaves no mark
    // behind.
    if (stepGrid.dropStep != -1 || stepGrid.dropSlice != -1)
    {
        stepGrid.dropStep = stepGrid.dropSlice = -1;
        stepGrid.repaint();
    }
    if (step < 0 || ! inSlice (t))
        return;

    playSliceOnStep (t, step, slice);
    syncLockDots();
}

void KelvoEditor::setLoop (float start, float end)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    setParameterWithGesture (k->parameters, "loopStart" + juce::String (t), start);
    setParameterWithGesture (k->parameters, "loopEnd" + juce::String (t), end);
}

void KelvoEditor::selectEnvelope (int half)
{
    if (half == sampleEditor.editEnv)
        return;
    sampleEditor.editEnv = half;
    // The notice belonged to the envelope shown until now, so it must not carry over to the other
    // one.
    sampleEditor.pointsFull = false;
    sampleEditor.repaint();
}

void KelvoEditor::enableEnvelope (int half, bool on)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (! KelvoProcessor::validTrack (t))
        return;
    auto& env = half == 1 ? k->effects.pitchEnv[t] : k->effects.ampEnv[t];
    // exchange returns the old state, so the version rises only on a real change and repeating the
    // same setting does not look like an edit.
    if (env.on.exchange (on) != on)
        env.version.fetch_add (1);
    sampleEditor.repaint();
}

// Returns true when the press has been used up, so the caller must not treat it as an edit of the
// sample.
bool KelvoEditor::interceptSamplePress()
{
    if (mode == 0)
        return false;
    // A press on the covered sample view closes the drawer and does nothing else.
    setMode (0);
    return true;
}

//==============================================================================
void KelvoEditor::layoutSlicesOnSteps (int track)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track) || track != selectedTrack())
        return;
    const auto buffer = k->slots.getPlayableBuffer (track);
    if (buffer == nullptr)
        return;

    auto& slices = k->effects.sliceSettings[track];
    const auto starts = startsOf (slices);
    const double bpm = k->readouts.bpmTimes100.load (relaxed) / 100.0;
    const int bars = slicer::barCount (*buffer, slices.bars.load (relaxed), bpm);
    // Sixteen cells to a bar. A start at 0.25 falls on step 4 in a one-bar loop and on step 8 in a
    // two-bar loop.
    const int cells = 16 * bars;

    // The reset has to come before the writes below, or it would take the new layout with it.
    k->resetCurrentPattern();
    juce::uint32 marked = 0;
    for (size_t i = 0; i < starts.size(); ++i)
    {
        // Rounded in float, halves away from zero; an earlier slice keeps a shared step.
        const int step = (int) std::round (starts[i] * (float) cells);
        // Starts beyond the 32 steps are left out: in a four-bar loop 0.5 gives step 32, so only
        // the first two bars are laid. A start near the end can also round up past the last step.
        if (step < 0 || step >= StepGrid::kSteps || ((marked >> step) & 1u) != 0)
            continue;
        k->pattern.plSlice[track][step].store ((float) i, relaxed);
        marked |= 1u << step;
    }
    // A one-bar loop plays twice across the 32 steps.
    if (bars == 1)
        for (int s = 0; s < 16; ++s)
            if ((marked >> s) & 1u)
            {
                k->pattern.plSlice[track][s + 16].store (k->pattern.plSlice[track][s].load (relaxed), relaxed);
                marked |= 1u << (s + 16);
            }
    for (int s = 0; s < StepGrid::kSteps; ++s)
        if ((marked >> s) & 1u)
            k->pattern.activeMask[track].fetch_or (1u << s, relaxed);
    k->pattern.patternLengths[track].store (bars == 1 ? 32 : juce::jmin (juce::jmax (cells, 1), 32), relaxed);
    autoSliceLayout[track] = true;

    // The pattern under the selection has been replaced, so the selection is emptied before the
    // grid and its locks are read again.
    onSelectionChanged (0, -1);
    loadGridSteps();
    refreshPLockMask();
    refreshTimingData();
}

void KelvoEditor::followSlice (int track, int slice)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track) || track != selectedTrack())
        return;
    const auto& slices = k->effects.sliceSettings[track];
    const int n = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));
    if (slice < 0 || slice >= n)
        return;
    const float a = slice == 0 ? 0.0f : slices.start[slice].load (relaxed);
    // A slice ends where the next one starts, and the last runs to the end of the sound.
    const float b = slice + 1 < n ? slices.start[slice + 1].load (relaxed) : 1.0f;
    const float span = sampleEditor.span;
    if (span >= 0.999f)
        return;
    const float v = viewStart[track];
    if (a >= v - kSliceVisibleSlack && b <= v + span + kSliceVisibleSlack)
        return;
    // Centres the slice and keeps the view inside the sound. With span 0.25, a slice from 0.5 to
    // 0.6 moves the start to 0.425. A slice longer than the span is centred too, showing its
    // middle.
    viewStart[track] = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - span), (a + b) * 0.5f - span * 0.5f);
    syncSampleEditor();
}

// Returns a reference to the track's cache, which a later call may refill or clear, so callers
// should not hold on to it. It is empty for an invalid track or when no sound is playable.
const std::vector<int>& KelvoEditor::sliceLanes (int track)
{
    static const std::vector<int> none;
    if (! KelvoProcessor::validTrack (track))
        return none;
    auto& cache = sliceLaneCache[track];
    auto* k = kelvo();
    const auto buffer = k != nullptr ? k->slots.getPlayableBuffer (track) : nullptr;
    if (buffer == nullptr)
    {
        cache.clear();
        sliceLaneStamp[track] = 0;
        sliceLaneBuffer[track] = nullptr;
        return cache;
    }

    auto& slices = k->effects.sliceSettings[track];
    const auto starts = startsOf (slices);
    const int n = (int) starts.size();
    auto stamp = (juce::int64) ((juce::uint64) (juce::pointer_sized_uint) buffer.get() * 31u + (juce::uint64) n);
    // Starts enter the stamp in steps of one ten-millionth, so 0.25 counts as 2500000 and any
    // larger marker move recomputes the lanes.
    for (float s : starts)
        addToStamp (stamp, (juce::int64) std::llround ((double) s * 10000000.0));

    // The cache holds the buffer it was computed from, so a new buffer can never reuse the same address
    // while the stamp still names it.
    if ((juce::uint64) stamp == sliceLaneStamp[track] && sliceLaneBuffer[track] == buffer && (int) cache.size() == n &&
        slices.strengthCount.load (relaxed) == n)
        return cache;

    const auto tones = slicer::sliceTones (*buffer, starts);
    cache = slicer::sliceLanesOf (tones);

    // A tiny floor instead of zero keeps the division below defined when every slice is silent.
    float loudest = 1.0e-9f;
    for (const auto& tone : tones)
        loudest = juce::jmax (loudest, tone.peak);
    // The count is -1 while the strengths are rewritten and gets its real value last, so a reader
    // that checks it can tell an unfinished set. Peaks of 0.2 and 0.8 become 0.25 and 1.
    slices.strengthCount.exchange (-1);
    for (int i = 0; i < juce::jmin (n, SliceSettings::kMaxSlices); ++i)
        slices.strength[i].exchange (tones[(size_t) i].peak / loudest);
    slices.strengthCount.exchange (juce::jmin (n, SliceSettings::kMaxSlices));
    sliceLaneStamp[track] = (juce::uint64) stamp;
    sliceLaneBuffer[track] = buffer;
    return cache;
}

// Brings the markers up to date with the track's playable sound. The layout flag permits a new
// step layout, which still happens only while the track's layout is automatic.
void KelvoEditor::refreshSlices (int track, bool layout)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track))
        return;
    const auto buffer = k->slots.getPlayableBuffer (track);
    if (buffer == nullptr)
        return;

    auto& slices = k->effects.sliceSettings[track];
    // Used only to compare sounds, never to reach the buffer.
    const auto* id = SliceRefresher::identityOf (*buffer);
    const auto* previous = slicedBuffer[track];
    // Hand-edited markers stay for as long as the same sound plays, and on the first refresh of a new window.
    const bool keep = slices.handEdited.load (relaxed) && (previous == nullptr || previous == id);
    if (! keep)
    {
        // Hand edits belong to the old sound; left set, the flag would protect the markers
        // computed next as if they were edited.
        if (previous != nullptr && previous != id)
            slices.handEdited.exchange (false);
        const double bpm = k->readouts.bpmTimes100.load (relaxed) / 100.0;
        slicer::publish (slices, slicer::starts (*buffer, slices, bpm));
    }
    slicedBuffer[track] = id;
    if (layout && autoSliceLayout[track])
        layoutSlicesOnSteps (track);
    sampleEditor.repaint();
}

void KelvoEditor::resliceFromScratch (int track)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track) || track != selectedTrack() || ! inSlice (track))
        return;
    // Must be cleared before refreshSlices, which would otherwise keep the edited markers for the
    // same sound.
    k->effects.sliceSettings[track].handEdited.exchange (false);
    k->forgetFill (track);
    if (actionBar.fillLit)
    {
        actionBar.fillLit = false;
        actionBar.repaint();
    }
    // No layout is asked for here because the next call does it regardless of autoSliceLayout, and
    // turns that flag back on.
    refreshSlices (track, false);
    layoutSlicesOnSteps (track);
    // Slices play as one-shots, each new one cutting the last.
    setParameterWithGesture (k->parameters, "gate" + juce::String (track), 0.0f);
    setParameterWithGesture (k->parameters, "mono" + juce::String (track), 1.0f);
    syncLockDots();
    modeSquares.repaint();
}
