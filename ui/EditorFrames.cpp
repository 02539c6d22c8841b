#include "ui/PluginEditor.h"
#include <cmath>
#include "processor/PluginProcessor.h"
#include "ui/EasedAmount.h"
#include "ui/ParameterGesture.h"
#include "ui/RepaintWatch.h"

// The window's two clocks: the 33 ms timer polls the processor and pushes what changed into the views; the
// frame source eases what moves once per display frame. Each repaints a view only when what it shows changed,
// so an idle window repaints nothing. A dozing window stops the timer and runs the poll at each doze frame.

namespace
{
using Status = KelvoProcessor::SampleStatus;
using Lane = std::atomic<float>*;
using LaneOf = Lane (*) (KelvoProcessor&, int track);

constexpr double kFirstFrameSeconds = 1.0 / 60.0;
constexpr double kLongestFrameSeconds = 0.1; // a stall counts as one short step
constexpr float kDrawerHeightTau = 0.09f, kDrawerHeightSnap = 0.5f;
constexpr int kUndoPollTicks = 5;            // the watch runs at most every sixth tick
constexpr int kUndoLooksPerChange = 2;       // one look sees a change, the next finds it settled
constexpr double kUndoLookAnywayMs = 2000.0; // and looks this often even when nothing said it changed
constexpr double kUserEditMs = 3000.0;   // a change this soon after input is the producer's edit
constexpr double kGateFromSeconds = 3.0; // longer sounds play their whole length: gate on

// The glass bezel: how fast it starts and stops, how often its field is recomputed.
constexpr float kBezelRate = 2.5f, kBezelSnap = 0.002f;
constexpr double kBezelIntervalMs = 50.0, kBezelTimeScale = 0.27;

// Lock rings breathe while steps are selected or RECORD is on, and pulse while the pointer rests on RECORD.
constexpr double kBreathSeconds = 1.2;
constexpr float kLockRise = 0.09f, kLockFall = 0.15f;
constexpr float kMuteDimDepth = 0.6f;
constexpr float kBadgeRise = 1.5f, kBadgeFall = 0.35f;
constexpr float kFlashSeconds = 0.12f;
constexpr float kResynthTau = 0.15f;
constexpr float kReductionMoveDb = 0.05f; // the compressor meter ignores smaller moves of the reduction
constexpr double kStretchSeconds = 15.0, kStretchMax = 10.0; // the STRETCH knob offers up to 15 s of sound

// A lockable control's ring: its parameter, its lock lane, and which step its "now" value reads.
struct LockRing
{
    const char* parameter;
    bool perTrack;
    LaneOf lane;
    bool atPlayhead; // else the step whose trigger last started a voice
    bool onOff;      // a switch: values above 0.5 count as 1
};

// In the order of KelvoEditor::lockableControls().
const LockRing kLockRings[KelvoEditor::kNumLockable] = {
    { "pitch", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plPitch[t]; }, false, false },
    { "shuffle", false, [] (KelvoProcessor& k, int) -> Lane { return k.pattern.plShuffle; }, true, false },
    { "level", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plLvl[t]; }, true, false },
    { "delay", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plDly[t]; }, false, false },
    { "reverb", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plRvb[t]; }, false, false },
    { "hpCutoff", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plHP[t]; }, true, false },
    { "lpCutoff", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plLP[t]; }, true, false },
    { "attack", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plAtk[t]; }, false, false },
    { "decay", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plDec[t]; }, false, false },
    { "reverse", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plRev[t]; }, false, true },
    { "bright", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plBrt[t]; }, false, false },
    { "repeat", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plRep[t]; }, true, false },
    { "slStretch", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plSlStr[t]; }, false, false },
    { "tapeStop", true, [] (KelvoProcessor& k, int t) -> Lane { return k.pattern.plTape[t]; }, true, true },
};

// Whether a property holds exactly this value, compared as floats.
bool holds (const juce::NamedValueSet& properties, const juce::Identifier& name, float value)
{
    const auto* v = properties.getVarPointer (name);
    return v != nullptr && (float) (double) *v == value;
}

// Sets a double property and says whether it changed.
bool setProperty (juce::Component& c, const juce::Identifier& name, float value)
{
    if (holds (c.getProperties(), name, value))
        return false;
    c.getProperties().set (name, (double) value);
    return true;
}

const juce::Identifier kLockLo ("lockLo"), kLockHi ("lockHi"), kLockNow ("lockNow"), kLockLit ("lockLit"),
    kLockBreath ("lockBreath"), kHover ("hover"), kGlow ("glow"), kWord ("word");
} // namespace

std::array<juce::Component*, KelvoEditor::kNumLockable> KelvoEditor::lockableControls()
{
    return { &pitchKnob,  &shuffleKnob, &levelKnob,     &delayKnob,  &reverbKnob, &hpKnob,           &lpKnob,
             &attackKnob, &decayKnob,   &reverseButton, &timbreKnob, &looperKnob, &sliceStretchKnob, &tapeStopButton };
}

//==============================================================================
void KelvoEditor::timerCallback()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    syncSlotStatus();
    for (int s = 0; s < KelvoProcessor::kNumTracks; ++s)
        applyPostLoad (*k, s, t);

    // The undo watch looks only between gestures, at most every sixth tick, and only after a change: a
    // parameter or the state tree moved, or the user worked the window. Its look compares the whole state,
    // too dear to take five times a second for nothing. What changes in place without a word to the
    // processor follows the user's input; anything else is caught by a look now and then.
    const int ticks = undoTicks++;
    const auto changes = stateChanges->get();
    const double now = nowMs();
    if (changes != undoChangesSeen || lastUserInputMs >= lastUndoPollMs)
    {
        undoChangesSeen = changes;
        undoLooksOwed = kUndoLooksPerChange;
    }
    if (ticks >= kUndoPollTicks && (undoLooksOwed > 0 || now - lastUndoPollMs >= kUndoLookAnywayMs) &&
        synthPage.track < 0 && ! mouseButtonsHeld())
    {
        undoTicks = 0;
        lastUndoPollMs = now;
        undoLooksOwed = juce::jmax (0, undoLooksOwed - 1);
        k->undoWatch (now - lastUserInputMs < kUserEditMs);
    }
    const bool canUndo = ! k->undo.undoSteps.empty();
    if (canUndo != undoButton.enabled)
    {
        undoButton.enabled = canUndo;
        undoButton.setMouseCursor (juce::MouseCursor::NormalCursor);
        undoButton.repaint();
    }
    updateLevelMeter();

    const int playing = k->readouts.playStep[t].load (std::memory_order_relaxed);
    stepGrid.setPlayStep (playing);
    if (recordOn && playing >= 0)
        recordMotion (*k, t, playing);

    reloadGridSteps();
    if (cropFile != juce::File() && cropTrack != t)
        cancelAllCrops();
    syncInstrumentButton (t);
    stepGrid.setPatternLength (
        juce::jlimit (1, StepGrid::kSteps, k->pattern.patternLengths[t].load (std::memory_order_relaxed)));

    // The note lane; NaN is a step without a note.
    bool notesChanged = false;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        const float note = k->pattern.plPitch[t][s].load (std::memory_order_relaxed);
        const float shown = stepGrid.pitches[s];
        if (note != shown && ! (std::isnan (note) && std::isnan (shown)))
        {
            stepGrid.pitches[s] = note;
            notesChanged = true;
        }
    }
    const float pitch = rawParameter (k->parameters, "pitch" + juce::String (t));
    if (stepGrid.defaultPitch != pitch)
    {
        stepGrid.defaultPitch = pitch;
        notesChanged = true;
    }
    if (notesChanged && stepGrid.pitchLaneOpen > 0.0f)
        stepGrid.repaint();

    const bool fill = k->isFillOn (t);
    if (actionBar.fillLit != fill)
    {
        actionBar.fillLit = fill;
        actionBar.repaint();
    }
    refreshPLockMask();
    refreshTimingData();
    if (panLaneShown)
    {
        k->getPans (stepGrid.pans);
        stepGrid.panLane = true;
        stepGrid.repaint();
    }
    syncLockDots();

    if (focusStep < 0)
    {
        updateLockRings (*k, t);
        reverseButton.setAlpha (muteDim);
        reverseLabel.setAlpha (muteDim);
        reverseButton.setInterceptsMouseClicks (true, false);
    }

    // A live FM sound gets TIMBRE in REV's place.
    const auto buffer = k->slots.getPlayableBuffer (t);
    const bool timbre = buffer != nullptr && buffer->hasFM && ! buffer->resynth;
    if (timbre != timbreKnob.isVisible())
    {
        timbreKnob.setVisible (timbre);
        timbreLabel.setVisible (timbre);
        reverseButton.setVisible (! timbre);
        reverseLabel.setVisible (! timbre);
        modeSquares.repaint();
        syncLockDots();
    }
    syncSampleEditor();
    refreshPLockMask();
    syncInfoStrip();
    settleSensDrag();
}

void KelvoEditor::applyPostLoad (KelvoProcessor& k, int s, int selected)
{
    auto& pending = pendingPostLoad[s];
    const auto status = k.slots.getSlotStatus (s); // the loader writes it under its lock
    const bool loading = status == Status::loading;
    if (pending.mark != 0 && loading)
        return;

    const auto buffer = k.slots.getPlayableBuffer (s);
    const bool fm = buffer != nullptr && buffer->hasFM;
    const auto showChange = [this, s, selected]
    {
        if (s != selected)
            return;
        modeSquares.repaint();
        infoStrip.repaint();
        syncSampleEditor();
    };

    // An FM sound loaded over silence or a plain sample plays its notes chromatically.
    if (pending.mark != 0)
    {
        if (pending.mark == 2 && fm && ! chromaticOn (s))
            k.setChromaticMask ((int) k.getStateProperty ("chromaticMask") | (1 << s));
        pending.mark = 0;
    }
    // A long sample plays its whole length: gate on.
    if (pending.gate && ! loading)
    {
        const juce::String gate = "gate" + juce::String (s);
        if (status == Status::ready && buffer != nullptr && ! fm && ! inSlice (s) && buffer->sampleRate > 0.0 &&
            (double) buffer->numSamples / buffer->sampleRate > kGateFromSeconds &&
            rawParameter (k.parameters, gate) < 0.5f)
        {
            setParameterWithGesture (k.parameters, gate, 1.0f);
            showChange();
        }
        pending.gate = false;
    }
    // An FM sound never stays in slice mode, whatever put it there.
    if (fm && inSlice (s))
    {
        setParameterWithGesture (k.parameters, "sliceMode" + juce::String (s), 0.0f);
        showChange();
    }
}

void KelvoEditor::recordMotion (KelvoProcessor& k, int t, int step)
{
    bool wrote = false;
    const auto write = [&] (std::atomic<float>& lock, double value)
    {
        lock.store ((float) value, std::memory_order_relaxed);
        wrote = true;
    };
    const bool noSelection = selectedSteps == 0;
    const std::pair<juce::Slider*, bool> knobs[] = { { &pitchKnob, pitchDragging },
                                                     { &hpKnob, hpDragging },
                                                     { &lpKnob, lpDragging } };
    std::atomic<float>* lanes[] = { &k.pattern.plPitch[t][step], &k.pattern.plHP[t][step], &k.pattern.plLP[t][step] };
    for (int i = 0; i < 3; ++i)
        if (knobs[i].second)
            write (*lanes[i], knobs[i].first->getValue());
    if (shuffleDragging)
        write (k.pattern.plShuffle[step], shuffleKnob.getValue());
    if (masterBox.dragKey == 12)
        write (k.pattern.plFdbk[step], masterBox.feedbackValue);
    const std::tuple<juce::Slider*, bool, std::atomic<float>*> sends[] = {
        { &attackKnob, attackDragging, &k.pattern.plAtk[t][step] },
        { &decayKnob, decayDragging, &k.pattern.plDec[t][step] },
        { &delayKnob, delayDragging, &k.pattern.plDly[t][step] },
        { &reverbKnob, reverbDragging, &k.pattern.plRvb[t][step] },
        { &levelKnob, levelDragging, &k.pattern.plLvl[t][step] },
        { &timbreKnob, timbreDragging, &k.pattern.plBrt[t][step] },
    };
    for (const auto& [knob, dragging, lock] : sends)
        if (dragging)
            write (*lock, knob->getValue());
    if (sliceKnobRow && tapeStopButton.getToggleState() && noSelection)
        write (k.pattern.plTape[t][step], 1.0);
    if (looperDragging && noSelection)
        write (k.pattern.plRep[t][step], looperKnob.getValue());
    if (sliceStretchDragging && noSelection)
        write (k.pattern.plSlStr[t][step], sliceStretchKnob.getValue());
    if (fxDrawer.page == 3 && fxDrawer.dragKey >= 0 && fxDrawer.dragKey <= 3 && noSelection)
    {
        const auto& eq = k.effects.trackEq[t];
        const auto lane = [&] (int i) -> std::atomic<float>& { return k.pattern.plEq[t][i][step]; };
        switch (fxDrawer.dragKey)
        {
            case 0:
                write (lane (0), eq.hp.load());
                break;
            case 1:
                write (lane (1), eq.lp.load());
                break;
            default:
            {
                const int bell = fxDrawer.dragKey - 2;
                write (lane (2 + 2 * bell), eq.freq[bell].load());
                write (lane (3 + 2 * bell), eq.gain[bell].load());
            }
        }
    }
    if (sampleEditor.dragHandle >= 0)
    {
        const int handle = sampleEditor.reversed ? 1 - sampleEditor.dragHandle : sampleEditor.dragHandle;
        if (handle == 0)
            write (k.pattern.plTrimS[t][step], sampleEditor.trimStart);
        else
            write (k.pattern.plTrimE[t][step], sampleEditor.trimEnd);
    }
    if (wrote)
        refreshPLockMask();
}

void KelvoEditor::updateLockRings (KelvoProcessor& k, int t)
{
    const bool trackValid = t >= 0 && t < KelvoProcessor::kNumTracks;
    const int length = trackValid ? juce::jlimit (1, StepGrid::kSteps,
                                                  k.pattern.patternLengths[t].load (std::memory_order_relaxed))
                                  : StepGrid::kSteps;
    const int track = juce::jlimit (0, KelvoProcessor::kNumTracks - 1, t);
    const int playhead = k.readouts.playStep[track].load (std::memory_order_relaxed);
    const int lastTrigger = playhead >= 0 ? k.readouts.lastVoicedStep[track].load (std::memory_order_relaxed) : -1;
    const auto controls = lockableControls();

    for (int i = 0; i < kNumLockable; ++i)
    {
        const auto& ring = kLockRings[i];
        auto& control = *controls[(size_t) i];
        const auto mapped = [&ring] (float v) { return ring.onOff ? (v > 0.5f ? 1.0f : 0.0f) : v; };
        // The value pointers are looked up once per control and track: the tick runs 30 times a second.
        auto*& value = ringValues[i][track];
        if (value == nullptr)
            value = k.parameters.getRawParameterValue (ring.perTrack ? ring.parameter + juce::String (track)
                                                                     : juce::String (ring.parameter));
        const float base = mapped (value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f);
        const Lane lane = ring.lane (k, track);
        float lo = base, hi = base;
        bool any = false;
        for (int s = 0; s < length; ++s)
        {
            const float lock = lane[s].load (std::memory_order_relaxed);
            if (std::isnan (lock))
                continue;
            lo = juce::jmin (lo, mapped (lock));
            hi = juce::jmax (hi, mapped (lock));
            any = true;
        }
        const int nowIndex = ring.atPlayhead ? playhead : lastTrigger;
        float now = base;
        if (nowIndex >= 0 && nowIndex < StepGrid::kSteps &&
            ! std::isnan (lane[nowIndex].load (std::memory_order_relaxed)))
            now = mapped (lane[nowIndex].load (std::memory_order_relaxed));

        auto& props = control.getProperties();
        if (any)
        {
            if (holds (props, kLockLo, lo) && holds (props, kLockHi, hi) && holds (props, kLockNow, now))
                continue;
            props.set (kLockLo, (double) lo);
            props.set (kLockHi, (double) hi);
            props.set (kLockNow, (double) now);
            control.repaint();
        }
        else if (props.contains (kLockLo))
        {
            props.remove (kLockLo);
            props.remove (kLockHi);
            props.remove (kLockNow);
            control.repaint();
        }
        if (&control == &reverseButton)
            reverseNow = now > 0.5f;
    }
}

//==============================================================================
void KelvoEditor::animate (double frameMs)
{
    const double dt = lastFrameMs > 0.0 ? juce::jmin ((frameMs - lastFrameMs) / 1000.0, kLongestFrameSeconds)
                                        : kFirstFrameSeconds;
    lastFrameMs = frameMs;
    animTime += dt;
    if (dozing())
        timerCallback(); // the poll's own timer rests while the window dozes
    auto* k = kelvo();
    const int sel = selectedTrack();

    animateBezel (dt, frameMs);
    animateHover (dt);
    animateLockLight (dt);

    // The selected track's controls dim while it is silenced.
    if (k != nullptr)
    {
        bool anySolo = false;
        for (const auto& pointers : k->paramPtrs.tracks)
            anySolo = anySolo || (pointers.solo != nullptr && pointers.solo->load (std::memory_order_relaxed) > 0.5f);
        const auto& mine = k->paramPtrs.tracks[sel];
        const bool silenced = anySolo ? (mine.solo == nullptr || mine.solo->load (std::memory_order_relaxed) < 0.5f)
                                      : (mine.mute != nullptr && mine.mute->load (std::memory_order_relaxed) > 0.5f);
        if (EasedAmount::ease (silencedAmount, silenced ? 1.0f : 0.0f, dt))
        {
            muteDim = 1.0f - kMuteDimDepth * silencedAmount;
            applyMuteDim();
        }
        setFxHeader();
    }

    const bool envelopeHeld = attackKnob.isMouseButtonDown() || decayKnob.isMouseButtonDown();
    EasedAmount::ease (envelopeFocus, envelopeHeld ? 1.0f : 0.0f, dt);
    if (sampleEditor.envelopeFocus != envelopeFocus)
    {
        sampleEditor.envelopeFocus = envelopeFocus;
        sampleEditor.repaint();
    }

    animateTips ((float) dt);
    animateTabs (dt);

    // The trim handles glow under the pointer and while dragged.
    const int handle = sampleEditor.dragHandle >= 0 ? sampleEditor.dragHandle : sampleEditor.hoverHandle;
    bool glowChanged = false;
    for (int h = 0; h < 2; ++h)
        glowChanged |= EasedAmount::ease (sampleEditor.handleGlow[h], handle == h ? 1.0f : 0.0f, dt);
    if (glowChanged)
        sampleEditor.repaint();
    sampleEditor.pollPlayhead();

    if (k != nullptr)
        animateSampleSide (*k, sel, dt);
    syncRandSwitch();
    animateActionBar (dt);

    // The badge lights up while the pointer rests on it.
    EasedAmount::ease (badgeGlow, badge.isMouseOver (false) ? 1.0f : 0.0f, dt, kBadgeRise, kBadgeFall);
    if (setProperty (badge, kGlow, badgeGlow))
        badge.repaint();

    animateDrawer (dt);
    animateSpectrum (dt);

    // The master box's faders show which tracks are silenced and which is selected.
    if (k != nullptr && masterLayer.isVisible())
    {
        bool changed = false;
        bool anySolo = false;
        for (const auto& pointers : k->paramPtrs.tracks)
            anySolo = anySolo || (pointers.solo != nullptr && pointers.solo->load (std::memory_order_relaxed) > 0.5f);
        for (int slot = 0; slot < MasterBox::kFaders; ++slot)
        {
            const auto& pointers = k->paramPtrs.tracks[masterBox.slotTrack[(size_t) slot]];
            const bool silenced = anySolo ? pointers.solo != nullptr &&
                                                pointers.solo->load (std::memory_order_relaxed) < 0.5f
                                          : pointers.mute != nullptr &&
                                                pointers.mute->load (std::memory_order_relaxed) > 0.5f;
            changed |= masterBox.silenced[slot] != silenced;
            masterBox.silenced[slot] = silenced;
        }
        changed |= masterBox.shownTrack != sel;
        masterBox.shownTrack = sel;
        // The faders follow the host's automation and the OUTPUT knob as well as their own drags.
        for (int slot = 0; slot <= MasterBox::kFaders; ++slot)
        {
            const float db = masterBox.faderDb (slot);
            changed |= masterBox.shownDb[slot] != db;
            masterBox.shownDb[slot] = db;
        }
        if (changed)
            masterBox.repaint (0, 0, masterBox.getWidth(), juce::jmin (masterBox.getHeight(), 72));

        // The compressor's meter: the reduction is taken on a real move, the squares repainted when one lights or
        // goes out.
        const float reduction = k->readouts.compReduction.load (std::memory_order_relaxed);
        if (std::abs (reduction - masterBox.shownGr) > kReductionMoveDb)
        {
            const int litBefore = MasterBox::litReductionSquares (masterBox.shownGr);
            masterBox.shownGr = reduction;
            if (MasterBox::litReductionSquares (reduction) != litBefore)
                masterBox.repaint (masterBox.compGraphArea.expanded (4.0f, 12.0f).getSmallestIntegerContainer());
        }
    }
    if (k != nullptr)
    {
        const int fxChanges = k->effects.fxChangeCount.load (std::memory_order_relaxed);
        if (fxChanges != lastFxChange)
        {
            lastFxChange = fxChanges;
            if (fxDrawer.isShowing())
                fxDrawer.repaint();
            if (masterLayer.isVisible())
                masterBox.repaint();
        }
    }
    updateFramePace (frameMs);
}

void KelvoEditor::updateFramePace (double frameMs)
{
    // Without the watch (something else holds the editor's image) nothing tells rest from motion: no doze.
    const auto* watch = RepaintWatch::of (*this);
    bool busy = watch == nullptr || inputSinceFrame || lastBusyFrameMs < 0.0;
    if (watch != nullptr && watch->count() != repaintsSeen)
    {
        repaintsSeen = watch->count();
        busy = true;
    }
    inputSinceFrame = false;
    if (busy)
        lastBusyFrameMs = frameMs;
    setFramePace (frameMs - lastBusyFrameMs >= kDozeAfterMs ? FrameSource::Pace::doze : FrameSource::Pace::display);
}

void KelvoEditor::setFramePace (FrameSource::Pace pace)
{
    if (animFrames->getPace() == pace)
        return;
    animFrames->setPace (pace);
    // Dozing, the poll rides on the doze frames: each timer of its own would wake the message thread apart.
    if (pace == FrameSource::Pace::doze)
        stopTimer();
    else
        startTimer (kTimerMs);
}

void KelvoEditor::wakeFrames()
{
    inputSinceFrame = true;
    if (! dozing())
        return;
    // The first frame after a doze steps a display frame, not the time since the last doze frame.
    lastFrameMs = 0.0;
    setFramePace (FrameSource::Pace::display);
}

void KelvoEditor::animateBezel (double dt, double frameMs)
{
    auto* k = kelvo();
    const float target = k != nullptr && k->readouts.playStep[selectedTrack()].load (std::memory_order_relaxed) >= 0
                             ? 1.0f
                             : 0.0f;
    bezelActivity += juce::jmin (kBezelRate * (float) dt, 1.0f) * (target - bezelActivity);
    if (std::abs (target - bezelActivity) < kBezelSnap)
        bezelActivity = target;
    bezelPhase += dt * bezelActivity;
    // isShowing asks the window system (a round trip under X): only once a new shade is due. A new shade waits
    // until every side shows the last one: shaded sooner, a shade would be drawn on a side or two only.
    if (bezelActivity > 0.0f && bezelSidesDue <= 0 && frameMs - lastBezelMs >= kBezelIntervalMs && isShowing())
    {
        lastBezelMs = frameMs;
        bezel.computeField (bezelPhase * kBezelTimeScale);
        bezel.shade();
        bezelReady = true;
        bezelSidesDue = kBezelSides;
    }
    repaintBezelSide();
}

void KelvoEditor::repaintBezelSide()
{
    // The new shade shows one side of the rim per frame, with the corners at its ends: the window system
    // paints the bounds of everything asked in one frame, and the four sides together would bound the whole
    // window, every layer under the rim drawn again for a band three pixels wide.
    // The sides take turns, so that a shade due before the last one was shown leaves no side behind.
    if (bezelSidesDue <= 0)
        return;
    --bezelSidesDue;
    const int side = bezelNextSide;
    bezelNextSide = (bezelNextSide + 1) % kBezelSides;
    // Each side's strip and the corners at its ends, as indices into the band's parts; top, right, bottom, left.
    constexpr int kSideParts[kBezelSides][3] = { { 0, 4, 5 }, { 3, 5, 7 }, { 1, 6, 7 }, { 2, 4, 6 } };
    const auto band = rimBandParts();
    for (const int part : kSideParts[side])
    {
        const auto area = band[(size_t) part]
                              .transformedBy (designTransform())
                              .getSmallestIntegerContainer()
                              .expanded (1)
                              .getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }
}

void KelvoEditor::animateHover (double dt)
{
    for (auto& entry : tracked)
    {
        auto& c = *entry.component;
        const bool over = c.isEnabled() && c.isMouseOver (true);
        if (! EasedAmount::ease (entry.hover, over ? 1.0f : 0.0f, dt))
            continue;
        c.getProperties().set (kHover, (double) entry.hover);
        c.repaint();
        if (&c == &exportHandle)
            exportHint.repaint();
        else if (&c == &diceIcon)
            diceHint.repaint();
        else if (&c == &synthButton)
            synthHint.repaint();
    }
}

void KelvoEditor::animateLockLight (double dt)
{
    const bool overRecord = recordButton.isMouseOver (true);
    if (! overRecord)
        recordHoverStart = -1.0;
    else if (recordHoverStart < 0.0)
        recordHoverStart = animTime;

    const bool lit = selectedSteps != 0 || recordOn;
    const double tau = juce::MathConstants<double>::twoPi;
    float target = 0.0f;
    if (lit)
        target = 1.0f;
    else if (overRecord)
        target = (float) (0.18 + 0.18 * (0.5 + 0.5 * std::sin (tau * (animTime - recordHoverStart) / kBreathSeconds -
                                                               tau / 4.0)));
    EasedAmount::ease (lockLitAmount, target, dt, kLockRise, kLockFall);
    const float breath = lit ? (float) (0.55 + 0.45 * (0.5 + 0.5 * std::sin (tau * animTime / kBreathSeconds))) : 1.0f;

    // Every copy compares first: rings at rest repaint nothing.
    bool changed = false;
    for (auto* control : lockableControls())
    {
        const bool a = setProperty (*control, kLockLit, lockLitAmount);
        const bool b = setProperty (*control, kLockBreath, breath);
        if (a || b)
        {
            control->repaint();
            changed = true;
        }
    }
    // The sample editor shows the light only on its trim grips, which a drawer covers; the master box only on
    // the FDBK label.
    if (sampleEditor.lockLit != lockLitAmount || sampleEditor.lockBreath != breath)
    {
        sampleEditor.lockLit = lockLitAmount;
        sampleEditor.lockBreath = breath;
        if (sampleEditor.drawerShade > 0.0f)
            sampleEditor.repaint();
    }
    if (masterBox.lockLit != lockLitAmount || masterBox.lockBreath != breath)
    {
        masterBox.lockLit = lockLitAmount;
        masterBox.lockBreath = breath;
        masterBox.repaint (masterBox.fdbkArea.getSmallestIntegerContainer().expanded (2));
    }
    if (changed && cycleBox.isVisible())
        cycleBox.repaint();
}

void KelvoEditor::animateTabs (double dt)
{
    // A flash or a hover changes one tab: only its area is repainted. Mute and solo change the others' look too.
    bool repaintTabs = false;
    bool tabChanged[InstrumentTabs::kNumTracks] = {};
    if (auto* k = kelvo())
        for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
        {
            const int count = k->readouts.triggerCount[t].load (std::memory_order_relaxed);
            if (count == lastTriggerCounts[t])
                continue;
            lastTriggerCounts[t] = count;
            tabs.flash[t] = 1.0f;
            tabChanged[t] = true;
        }
    for (int t = 0; t < InstrumentTabs::kNumTracks; ++t)
    {
        tabChanged[t] |= EasedAmount::ease (tabs.hoverAmount[t], t == tabs.hovered ? 1.0f : 0.0f, dt);
        if (tabs.flash[t] > 0.0f)
        {
            tabs.flash[t] = juce::jmax (0.0f, tabs.flash[t] - (float) dt / kFlashSeconds);
            tabChanged[t] = true;
        }
    }
    tabs.animateHint (dt);

    if (auto* k = kelvo())
        for (int t = 0; t < InstrumentTabs::kNumTracks; ++t)
        {
            const auto& pointers = k->paramPtrs.tracks[t];
            const bool muted = pointers.mute != nullptr && pointers.mute->load (std::memory_order_relaxed) > 0.5f;
            const bool soloed = pointers.solo != nullptr && pointers.solo->load (std::memory_order_relaxed) > 0.5f;
            repaintTabs |= tabs.muted[t] != muted || tabs.soloed[t] != soloed;
            tabs.muted[t] = muted;
            tabs.soloed[t] = soloed;
        }
    if (repaintTabs)
        tabs.repaint();
    else
        for (int t = 0; t < InstrumentTabs::kNumTracks; ++t)
            if (tabChanged[t])
                tabs.repaint (tabs.tabArea (t));
}

void KelvoEditor::animateSampleSide (KelvoProcessor& k, int sel, double dt)
{
    // A prompt or a synthesis page of another track, or under a drawer, closes.
    if (slicePrompt.kind != 0)
    {
        if (slicePrompt.track != sel || mode != 0)
        {
            slicePrompt.close();
        }
        else if (! slicePrompt.isVisible() && drawerAmount <= 0.0f)
        {
            slicePrompt.setVisible (true);
            slicePrompt.toFront (true); // with the keys, for Return and Escape
        }
    }
    if (synthPage.track >= 0)
    {
        if (! synthPage.isVisible() && drawerAmount <= 0.0f)
        {
            synthPage.setVisible (true);
            synthPage.toFront (true);
        }
        if (synthPage.track != sel || mode != 0)
        {
            synthPage.track = -1;
            synthPage.setVisible (false);
            syncSynthDark();
            synthRecipe.clear();
            synthButton.on = false;
            synthButton.repaint();
        }
    }

    // STRETCH reads LENGTH for FM and resynthesised sounds, and offers at most 15 s of the source.
    const bool resynth = rawParameter (k.parameters, "resynth" + juce::String (sel)) > 0.5f;
    const auto playable = k.slots.getPlayableBuffer (sel);
    const juce::String word = (playable != nullptr && playable->hasFM) || resynth ? "LENGTH" : "STRETCH";
    double cap = kStretchMax;
    {
        SampleBuffer::Ptr source;
        {
            const juce::SpinLock::ScopedLockType hold (k.slots.slotLock);
            source = k.slots.slotSource[sel];
        }
        if (source != nullptr && source->numSamples >= 1 && source->sampleRate > 0.0)
        {
            const double c = kStretchSeconds / ((double) source->numSamples / source->sampleRate);
            cap = c < 1.0 ? 1.0 : juce::jmin (c, kStretchMax);
        }
    }
    if (cap != stretchCap)
    {
        stretchCap = cap;
        stretchKnob.repaint();
    }
    if (stretchKnob.getProperties()[kWord].toString() != word)
    {
        stretchKnob.getProperties().set (kWord, word);
        stretchKnob.repaint();
    }

    EasedAmount::ease (resynthShade, resynth ? 1.0f : 0.0f, dt, kResynthTau, kResynthTau);
    if (sampleEditor.resynthShade != resynthShade)
    {
        sampleEditor.resynthShade = resynthShade;
        sampleEditor.repaint();
    }
    const bool slicing = inSlice (sel);
    EasedAmount::ease (chromaticAmount, chromaticOn (sel) && ! slicing ? 1.0f : 0.0f, dt);
    if (stepGrid.pitchLaneOpen != chromaticAmount)
    {
        stepGrid.pitchLaneOpen = chromaticAmount;
        stepGrid.repaint();
    }

    // A sliced track with no step selected grows its sample area; a selection collapses it at once.
    bool expandChanged = false;
    if (slicing && selectedSteps == 0)
        expandChanged = EasedAmount::ease (expandAmount, 1.0f, dt);
    else if (expandAmount > 0.0f)
    {
        expandAmount = 0.0f;
        expandChanged = true;
    }
    if (expandChanged || slicing == phaseButton.isVisible())
    {
        layoutMode();
        syncLockDots();
        repaint();
    }

    const bool sensShown = infoStrip.dragSens || infoStrip.hover == "sens";
    if (EasedAmount::ease (sensAmount, sensShown ? 1.0f : 0.0f, dt))
    {
        const float line = 0.9f - 0.51f * k.effects.sliceSettings[sel].sensitivity.load (std::memory_order_relaxed);
        if (sampleEditor.sensLine != line || sampleEditor.sensAmount != sensAmount)
        {
            sampleEditor.sensLine = line;
            sampleEditor.sensAmount = sensAmount;
            sampleEditor.repaint();
        }
    }
    bool squaresChanged = false;
    for (int s = 0; s < 3; ++s)
        if (EasedAmount::ease (squareHover[s], s == modeSquares.hover ? 1.0f : 0.0f, dt))
        {
            modeSquares.glow[s] = squareHover[s];
            squaresChanged = true;
        }
    if (squaresChanged)
        modeSquares.repaint();
    if (selectedSteps != 0 && slicing)
        syncSampleEditor();
}

void KelvoEditor::animateDrawer (double dt)
{
    // The drawer slides towards open in any mode but SAMPLE.
    const float drawerBefore = drawerAmount;
    const float drawerTarget = mode != 0 ? 1.0f : 0.0f;
    EasedAmount::ease (drawerAmount, drawerTarget, dt);
    if (sampleEditor.drawerShade != 1.0f - drawerAmount)
    {
        sampleEditor.drawerShade = 1.0f - drawerAmount;
        sampleEditor.repaint();
    }
    const bool drawerOpen = drawerAmount > 0.97f;

    // The drawer's content: the effects page under the sends, the resynthesis box or the master box.
    const int layer = mode != 0 ? mode : (drawerAmount > 0.01f ? lastMode : 0);
    float targetHeight = sendsPanel.getHeight();
    if (layer == 1)
    {
        float pageHeight = 0.0f;
        if (fxPage >= 0)
            pageHeight = kFxPageHeight;
        if (! aboutScreen.isVisible())
        {
            if (fxPage >= 0 && fxDrawer.page != fxPage)
            {
                fxDrawer.page = fxPage;
                fxDrawer.repaint();
            }
            for (auto& name : fxNames)
                if (name.selected != (name.page == fxPage))
                {
                    name.selected = name.page == fxPage;
                    name.repaint();
                }
        }
        targetHeight += pageHeight;
    }
    else if (layer == 2)
    {
        targetHeight = kResynthHeight;
    }
    else if (layer == 3)
    {
        targetHeight = kMasterHeight;
    }

    const float heightBefore = drawerHeight;
    if (drawerHeight < 0.0f || (! drawerOpen && mode != 0))
        drawerHeight = targetHeight;
    else
        EasedAmount::ease (drawerHeight, targetHeight, dt, kDrawerHeightTau, kDrawerHeightTau, kDrawerHeightSnap);
    fxOpenAmount = layer == 1 ? juce::jlimit (0.0f, 1.0f, (drawerHeight - sendsPanel.getHeight()) / kFxPageHeight)
                              : 0.0f;

    if (EasedAmount::ease (eqOnAmount, eqButton.getToggleState() ? 1.0f : 0.0f, dt))
    {
        fxDrawer.eqOffFade = 1.0f - eqOnAmount;
        fxDrawer.repaint();
    }
    if (auto* k = kelvo())
    {
        const bool resynth = rawParameter (k->parameters, "resynth" + juce::String (selectedTrack())) > 0.5f;
        if (EasedAmount::ease (resynthOn, resynth ? 1.0f : 0.0f, dt))
        {
            resynthBox.offFade = 1.0f - resynthOn;
            resynthBox.repaint();
        }
    }

    if (drawerBefore != drawerTarget || drawerHeight != heightBefore)
    {
        layoutMode();
        repaint();
    }
}
