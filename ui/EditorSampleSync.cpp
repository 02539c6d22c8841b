/*
 * Copies the state of the selected track into the sample view, the step grid, the envelope toggle
 * and the info strip. Two flags gather the outcome: one for changes that need the waveform peaks
 * rebuilt, one for changes that need only a repaint, and a rebuild also leads to a repaint. The
 * order counts: the buffer and its pending stretch are settled first because the visible span is
 * derived from them, and slices are refreshed before lanes, numbers and the playing region are
 * read. Without a processor or a valid track, only the buffer part runs.
 */
#include "ui/PluginEditor.h"
#include "processor/TransientSlicer.h"
#include "ui/ParameterGesture.h"
#include "ui/sample/TempoGuess.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The one place where the selected track's state reaches the sample editor and its neighbours: run on every
// timer tick and after every edit that changes what the sample editor shows. Every value is compared before
// it is written; the waveform picture is rebuilt only when the buffer, the stretch preview or the view changed.

namespace
{
// Caps the wanted stretch only when the slot has no source buffer to work it out from.
constexpr double kMostStretch = 10.0;
// A ratio closer to 1 than this counts as no pending stretch.
constexpr float kUnitStretch = 0.001f;

// Returns whether the field changed. Callers combine results with |=, which evaluates its right
// side even when the flag is already true; with || the later fields would go stale. A NaN never
// equals itself and would report a change on each pass, so step locks go through lockOr first.
template <typename T>
bool update (T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The duration of a buffer at stretch 1, in seconds.
double durationOf (const SampleBuffer& b)
{
    // The sample count already includes the stretch, so it is divided out: 96000 samples at 48000
    // Hz and stretch 2 last 2 s, which gives 1 s. A sample rate of zero gives 0.
    return b.sampleRate > 0.0 ? b.numSamples / b.sampleRate / juce::jmax (b.stretch, 0.01) : 0.0;
}

// NaN marks a step that has no lock of its own; the fallback is then the track's value.
float lockOr (float lock, float fallback) { return std::isnan (lock) ? fallback : lock; }
} // namespace

void KelvoEditor::syncSampleEditor()
{
    const int t = selectedTrack();
    const bool slicing = inSlice (t);
    auto* k = kelvo();
    const bool trackValid = t >= 0 && t < KelvoProcessor::kNumTracks;
    auto& view = sampleEditor;

    // The SYNTHESIZE word shows over a synced sample view.
    if (! synthButton.isVisible())
        synthButton.setVisible (true);

    // Buffer and picture.
    const SampleBuffer::Ptr b = k != nullptr && trackValid ? k->slots.getPlayableBuffer (t) : nullptr;
    bool rebuild = false;
    // Compared by identity, so a fresh render counts as new even with equal samples. An invalid
    // track gives null, which clears the view's buffer.
    if (b != view.buffer)
    {
        const auto* held = view.buffer.get();
        // A resynthesis render of the same sound, stretch and length keeps the picture, so turning a resynthesis
        // control does not redraw the waveform at every render.
        const bool sameResynth = b != nullptr && held != nullptr && b->resynth && held->resynth &&
                                 b->source == held->source && b->stretch == held->stretch && b->pitch == held->pitch;
        view.buffer = b;
        if (! (sameResynth && b->numSamples == held->numSamples))
        {
            view.peakSource = b;
            rebuild = true;
        }
    }

    // Stretch preview: the picture shows the length the pending render will have.
    float pending = 1.0f;
    if (b != nullptr && k != nullptr)
    {
        SampleBuffer::Ptr source;
        {
            // The lock covers only the copy of the counted pointer. The copy keeps the source
            // alive, so the render calculation below can run with the lock released.
            const juce::SpinLock::ScopedLockType lock (k->slots.slotLock);
            source = k->slots.slotSource[t];
        }
        const double wanted = source != nullptr ? k->slots.wantedRenderFor (t, source.get()).stretch
                                                : juce::jmin (k->slots.wantedRender (t).stretch, kMostStretch);
        // The wanted stretch relative to the one already in the buffer: wanted 1.5 over a buffer
        // at 1.0 previews 1.5. Once a buffer at 1.5 arrives the ratio is 1 and the preview ends.
        const float f = (float) (wanted / juce::jmax (b->stretch, 0.0001));
        if (std::abs (f - 1.0f) >= kUnitStretch)
        {
            k->slots.renderWake.signal();
            pending = f;
        }
    }
    const bool resynth = k != nullptr && trackValid &&
                         rawParameter (k->parameters, "resynth" + juce::String (t)) > 0.5f;
    rebuild |= update (view.pendingStretch, pending);
    rebuild |= update (view.resynthOn, resynth);

    bool repaintView = false;
    if (k == nullptr || ! trackValid)
    {
        // The peaks must still be rebuilt here, or a buffer that went away would stay in the
        // picture; everything after this needs the processor and a valid track index.
        if (rebuild)
        {
            view.rebuildPeaks();
            view.repaint();
        }
        return;
    }
    const auto& pattern = k->pattern;
    // Parameter ids end in the track index: "trimStart" on track 2 reads "trimStart2".
    const auto param = [&] (const char* id) { return rawParameter (k->parameters, id + juce::String (t)); };

    // The step whose locks the view shows: the focused one, else while playing the one that last sounded.
    int lockStep = focusStep;
    const bool playing = k->readouts.playStep[t].load (relaxed) >= 0;
    if (lockStep < 0 && playing)
        lockStep = k->readouts.lastVoicedStep[t].load (relaxed);
    // The step indexes the lock arrays below, so a value past the grid is treated as no step.
    if (lockStep >= StepGrid::kSteps)
        lockStep = -1;
    // Ignores the focused step, so the playing region keeps following playback while a step is
    // being edited.
    const int soundingStep = playing ? k->readouts.lastVoicedStep[t].load (relaxed) : -1;

    // Trim.
    float trimS = param ("trimStart"), trimE = param ("trimEnd");
    if (lockStep >= 0)
    {
        trimS = lockOr (pattern.plTrimS[t][lockStep].load (relaxed), trimS);
        trimE = lockOr (pattern.plTrimE[t][lockStep].load (relaxed), trimE);
    }
    // During a handle drag the view's own trim values stand; writing the stored ones would pull
    // the handle back.
    if (view.dragHandle < 0)
    {
        repaintView |= update (view.trimStart, trimS);
        repaintView |= update (view.trimEnd, trimE);
    }

    // Attack, decay and reverse as the knobs show them, the sounding step's locks while playing.
    const bool soundingLocks = focusStep < 0 && playing && soundingStep >= 0 && soundingStep < StepGrid::kSteps;
    float attack = (float) attackKnob.getValue(), decay = (float) decayKnob.getValue();
    // A knob being dragged wins over the step's lock, so the curve follows the hand.
    if (soundingLocks && ! attackDragging)
        attack = lockOr (pattern.plAtk[t][soundingStep].load (relaxed), attack);
    if (soundingLocks && ! decayDragging)
        decay = lockOr (pattern.plDec[t][soundingStep].load (relaxed), decay);
    const bool reverse = focusStep >= 0 ? reverseButton.getToggleState() : reverseNow;
    // Slicing turns the reversed display off, and so does an FM buffer unless it is a resynthesis
    // render.
    const bool reversed = reverse && ! slicing && (b == nullptr || ! b->hasFM || b->resynth);
    repaintView |= update (view.attack, attack);
    repaintView |= update (view.decay, decay);
    repaintView |= update (view.reversed, reversed);
    repaintView |= update (view.phaseInverted, param ("phase") > 0.5f);

    // Envelopes and their toggle.
    repaintView |= update (view.ampEnv, &k->effects.ampEnv[t]);
    // The view holds the envelope's address, so this notices a change of track, not an edit inside
    // the envelope.
    repaintView |= update (view.pitchEnv, &k->effects.pitchEnv[t]);
    const bool envOn[2] = { k->effects.ampEnv[t].on.load (relaxed), k->effects.pitchEnv[t].on.load (relaxed) };
    // Clears the toggle's selection and ends envelope editing in the view, where -1 stands for no
    // envelope.
    const auto dropSelection = [&]
    {
        envToggle.selected = -1;
        envToggle.repaint();
        if (view.editEnv != -1)
        {
            view.editEnv = -1;
            view.pointsFull = false;
            repaintView = true;
        }
    };
    if (envToggle.enabled[0] != envOn[0] || envToggle.enabled[1] != envOn[1])
    {
        envToggle.enabled[0] = envOn[0];
        envToggle.enabled[1] = envOn[1];
        envToggle.repaint();
        repaint (envToggle.getBounds().expanded (0, 4));
    }
    // An envelope that has been switched off cannot stay selected.
    if (envToggle.selected >= 0 && ! envOn[envToggle.selected])
        dropSelection();
    const bool toggleWanted = ! slicing && mode == 0 && drawerAmount < 0.01f;
    if (envToggle.isVisible() != toggleWanted)
    {
        envToggle.setVisible (toggleWanted);
        if (! toggleWanted && envToggle.selected >= 0)
            dropSelection();
        repaint();
    }

    // The view window: at zoom 1 it shows the duration of the source sound.
    float r = 1.0f;
    {
        SampleBuffer::Ptr source;
        {
            const juce::SpinLock::ScopedLockType lock (k->slots.slotLock);
            source = k->slots.slotSource[t];
        }
        if (b != nullptr && source != nullptr && b->numSamples > 0 && source->numSamples > 0)
            r = (float) source->numSamples /
                (float) juce::jmax (1, juce::roundToInt (view.pendingStretch * (float) b->numSamples));
    }
    // The lower zoom limit lets a stretched sound fit whole. With a 48000-sample source and a
    // pending length of 96000, r is 0.5: zoom 1 spans half the sound and zoom 0.5 spans all of it.
    // The clamped zoom is stored back for the track.
    zoom[t] = juce::jmax (zoom[t], juce::jmin (r, 1.0f));
    const float span = juce::jlimit (0.01f, 100.0f, r / zoom[t]);
    // Keeps the window inside the sound: with span 0.5 the start can reach 0.5, and with a span of
    // 1 or more it is 0.
    const float start = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), viewStart[t]);
    rebuild |= update (view.span, span);
    rebuild |= update (view.viewStart, start);
    repaintView |= update (view.envScale, juce::jlimit (0.01f, 100.0f, r));
    // Held back until span and start are known, so one pass rebuilds the peaks at most once.
    if (rebuild)
    {
        view.rebuildPeaks();
        repaintView = true;
    }

    // The tempo guess of a new sound, once it has arrived.
    auto& guess = pendingTempoGuess[t];
    // Stays armed while there is no buffer or the old one is still in place. Disarming first makes
    // the guess run once per arming.
    if (guess.armed && b != nullptr && b.get() != guess.before)
    {
        guess.armed = false;
        // Backslashes become slashes so that the file name is also found in Windows paths.
        const auto path = k->slots.getSlotRef (t).path.replaceCharacter ('\\', '/');
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        const double bpm = k->readouts.bpmTimes100.load (relaxed) / 100.0;
        k->effects.sliceSettings[t].bars.exchange (::TempoGuess::barsFor (fileName, durationOf (*b), bpm));
        if (slicing)
            resliceFromScratch (t);
    }

    // Slices follow a new sound.
    auto& slices = k->effects.sliceSettings[t];
    if (slicing)
    {
        // A render is traced back to its source, so a new stretch or resynthesis of the same sound
        // does not refresh the slices.
        const SampleBuffer* origin = b == nullptr ? nullptr : b->source != nullptr ? b->source : b.get();
        if ((b != nullptr && origin != slicedBuffer[t]) || (b == nullptr && slicedBuffer[t] != nullptr))
            refreshSlices (t, false);
    }

    const bool wantsSliceRow = slicing && b != nullptr && ! b->hasFM;
    if (wantsSliceRow != sliceKnobRow)
    {
        sliceKnobRow = wantsSliceRow;
        if (hasSize)
            resized();
        repaint();
    }

    const int count = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));
    // The first slice starts at 0 whatever is stored, and the last ends at 1. With 4 slices, slice
    // 1 runs from start[1] to start[2] and slice 3 from start[3] to 1.
    const auto startOf = [&] (int i) { return i <= 0 ? 0.0f : slices.start[i].load (relaxed); };
    const auto endOf = [&] (int i) { return i + 1 < count ? slices.start[i + 1].load (relaxed) : 1.0f; };
    const juce::uint32 mask = pattern.activeMask[t].load (relaxed);
    // Gives -1 for a step that is out of range or inactive, and slice 0 for an active step without
    // a lock. The range check must precede the shift.
    const auto sliceOfStep = [&] (int step)
    {
        if (step < 0 || step >= StepGrid::kSteps || ((mask >> step) & 1u) == 0)
            return -1;
        const float lock = pattern.plSlice[t][step].load (relaxed);
        return std::isnan (lock) ? 0 : juce::roundToInt (lock);
    };

    // The region the track plays.
    juce::Point<float> region { -1.0f, -1.0f };
    if (slicing && soundingStep >= 0 && soundingStep < StepGrid::kSteps)
    {
        const float lock = pattern.plSlice[t][soundingStep].load (relaxed);
        // A lock beyond the last slice plays the last one: with 4 slices, lock 6 gives index 3. No
        // lock or a negative one gives slice 0.
        const int i = std::isnan (lock) || lock < 0.0f ? 0 : juce::jmin (juce::roundToInt (lock), count - 1);
        region = { startOf (i), endOf (i) };
    }
    repaintView |= update (view.playRegion, region);

    // Slice numbers, lanes and the current slice in the grid and the view.
    int numbers[StepGrid::kSteps];
    for (int s = 0; s < StepGrid::kSteps; ++s)
        numbers[s] = slicing ? sliceOfStep (s) : -1;
    stepGrid.setSliceNumbers (numbers);
    // Outside slice mode the view keeps the cached lanes, while the grid receives an empty list.
    const std::vector<int> lanes = slicing ? sliceLanes (t) : sliceLaneCache[t];
    // The current slice is a lane index, so it is dropped when the lanes shrink below it.
    if (currentSlice[t] >= (int) lanes.size())
        currentSlice[t] = -1;
    const std::vector<int> gridLanes = slicing ? lanes : std::vector<int>();
    bool gridChanged = update (stepGrid.sliceMode, slicing);
    gridChanged |= update (stepGrid.sliceLanes, gridLanes);
    if (gridChanged)
        stepGrid.repaint();
    repaintView |= update (view.lanes, lanes);
    repaintView |= update (view.currentSlice, slicing ? currentSlice[t] : -1);

    // Slice focus.
    const int hoverStep = stepGrid.cellHover;
    repaintView |= update (view.slices, slicing ? &slices : nullptr);
    repaintView |= update (view.stepsSelected, selectedSteps != 0);
    repaintView |= update (view.focusedSlice, selectedSteps != 0 ? sliceOfStep (focusStep) : -1);
    repaintView |= update (view.hoverStepSlice, sliceOfStep (hoverStep));
    repaintView |= update (view.knobSlice, slicing && lockStep >= 0 ? sliceOfStep (lockStep) : -1);
    repaintView |= update (view.attackParam, param ("attack"));
    repaintView |= update (view.decayParam, param ("decay"));
    repaintView |= update (view.sensLine, slicer::threshold (slices.sensitivity.load (relaxed)));

    // Loop.
    if (view.dragLoop < 0)
    {
        // The loop shows as off while slicing, whatever its parameter says.
        repaintView |= update (view.loopOn, ! slicing && param ("loopOn") > 0.5f);
        repaintView |= update (view.loopStart, param ("loopStart"));
        repaintView |= update (view.loopEnd, param ("loopEnd"));
        repaintView |= update (view.loopXfade, param ("loopXfade"));
    }
    if (repaintView)
        view.repaint();

    // The strip goes away without a buffer or once the drawer is almost fully open.
    const bool stripWanted = b != nullptr && drawerAmount < 0.99f;
    if (infoStrip.isVisible() != stripWanted)
    {
        infoStrip.setVisible (stripWanted);
        infoStrip.repaint();
        modeSquares.repaint();
    }
}
