/*
 * Ties the editor's knobs and buttons to the selected track's parameters and turns the user's
 * gestures into lock values for single steps. updatePitchAttachment rebuilds the track-bound
 * attachments, and reconnectPLockKnobs adds the one for SHUFFLE. A knob gesture runs through
 * knobDragStarted, knobValueChanged and knobDragEnded, which take the knob's drag flag, label
 * method and lock lane from knobRole; the flag decides whether a value change counts as the
 * user's. Locks are relaxed atomics in the processor's pattern, written for the steps set in
 * selectedSteps. PITCH and STRETCH drags share the holdRenders flag, so a started drag needs its
 * matching end.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/panels/BoxGraphics.h"

// Parameter attachments of the selected track's controls, and the knobs' labels: the knob's name at rest, its
// value while it moves. The knobs' drags, REV and TAPE STOP write parameter locks into the selected steps;
// RECORD arms live recording; the STRETCH readout holds the slot renderer while it is dragged.

namespace
{
const juce::Identifier kChromaticMaskKey ("chromaticMask");

// Rounds to a whole percent, so 0.256 gives 26%.
juce::String percent (double v) { return juce::String (juce::roundToInt ((float) v * 100.0f)) + "%"; }

// The parameter id is the base name followed by the track index: "pitch" and track 3 give pitch3.
template <typename Attachment, typename Control>
void attach (std::unique_ptr<Attachment>& member, KelvoProcessor& k, const juce::String& baseId, int track, Control& c)
{
    // The old attachment must go before the new one is built. Building moves the control to the
    // new track's value, and an old attachment still listening would write that value into the
    // previous track's parameter.
    member.reset();
    member = std::make_unique<Attachment> (k.parameters, baseId + juce::String (track), c);
}

// The STRETCH readout's text: the stretch in percent, never beyond what the slot's sound allows (15 s at most).
juce::String stretchText (KelvoProcessor& k, double value)
{
    // The smaller of the two limits wins. A 3 s sound stops at 15 / 3 = 5, so a value of 8 reads
    // 500%, while a 1 s sound is held at 10. A 20 s sound would give 0.75, which the lower bound
    // raises to 1, so it reads 100% at most.
    constexpr double kLongestStretchedSeconds = 15.0, kMaxStretch = 10.0;
    KelvoProcessor::SampleBufferPtr source;
    {
        // The lock covers only the copying of the pointer. The copy keeps the buffer alive, so its
        // length can be read after the lock is released even if the slot gets another sound
        // meanwhile.
        const juce::SpinLock::ScopedLockType slots (k.slots.slotLock);
        source = k.slots.slotSource[juce::jlimit (0, KelvoProcessor::kNumTracks - 1, k.getInstrumentType())];
    }
    double maxStretch = kMaxStretch;
    // Without a usable source the general limit stands. The checks also keep a zero length or rate
    // out of the division.
    if (source != nullptr && source->numSamples >= 1 && source->sampleRate > 0.0)
        maxStretch = juce::jlimit (1.0, kMaxStretch,
                                   kLongestStretchedSeconds / (source->numSamples / source->sampleRate));
    source = nullptr; // the reference goes here, never while the lock is held
    return juce::String (juce::roundToInt (juce::jmin (maxStretch, value) * 100.0)) + "%";
}
} // namespace

// The resets come before the processor check, so these controls are detached even when there is no
// processor to attach them to. Each build sets its control to the parameter's current value, which
// can call knobValueChanged; outside a drag, the flag tested there keeps such a move from writing
// locks.
void KelvoEditor::updatePitchAttachment (int track)
{
    for (auto* a : { &pitchAttachment, &attackAttachment, &decayAttachment, &looperAttachment, &sliceStretchAttachment,
                     &hpAttachment, &lpAttachment, &levelAttachment, &timbreAttachment, &driveAttachment,
                     &delayAttachment, &reverbAttachment })
        a->reset();
    for (auto* a : { &reverseAttachment, &tapeStopAttachment })
        a->reset();

    auto* k = kelvo();
    if (k == nullptr)
        return;
    ++attachmentBuilds;

    attach (pitchAttachment, *k, "pitch", track, pitchKnob);
    attach (attackAttachment, *k, "attack", track, attackKnob);
    attach (decayAttachment, *k, "decay", track, decayKnob);
    attach (reverseAttachment, *k, "reverse", track, reverseButton);
    attach (looperAttachment, *k, "repeat", track, looperKnob);
    attach (sliceStretchAttachment, *k, "slStretch", track, sliceStretchKnob);
    attach (tapeStopAttachment, *k, "tapeStop", track, tapeStopButton);

    for (auto* a : { &phaseAttachment, &eqAttachment, &monoAttachment })
        a->reset();
    attach (stretchAttachment, *k, "stretch", track, stretchKnob);
    // Set after the attachment is built, because the attachment's constructor installs its own
    // text function on the slider and would replace this one. The lambda keeps the raw processor
    // pointer, so it must not run once the processor is gone.
    stretchKnob.textFromValueFunction = [k] (double v) { return stretchText (*k, v); };
    attach (phaseAttachment, *k, "phase", track, phaseButton);
    attach (eqAttachment, *k, "eq", track, eqButton);
    attach (monoAttachment, *k, "mono", track, monoButton);

    updateLevelLabel (false);
    fxDrawer.repaint();
    resynthBox.repaint();
    masterBox.repaint();

    attach (hpAttachment, *k, "hpCutoff", track, hpKnob);
    attach (lpAttachment, *k, "lpCutoff", track, lpKnob);
    attach (levelAttachment, *k, "level", track, levelKnob);
    attach (panAttachment, *k, "trkPan", track, panKnob);
    // A rebuild can fall in the middle of a drag. The label then keeps the live value instead of
    // dropping back to its name; TIMBRE, PITCH, ATTACK and DECAY below follow the same rule.
    if (! panDragging)
        updatePanLabel (false);
    attach (timbreAttachment, *k, "bright", track, timbreKnob);
    if (! timbreDragging)
        updateBrightLabel (false);
    attach (driveAttachment, *k, "drive", track, driveKnob);
    attach (delayAttachment, *k, "delay", track, delayKnob);
    attach (reverbAttachment, *k, "reverb", track, reverbKnob);

    if (! pitchDragging)
        updatePitchLabel (false);
    if (! attackDragging)
        updateAttackLabel (false);
    if (! decayDragging)
        updateDecayLabel (false);
}

void KelvoEditor::reconnectPLockKnobs()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    updatePitchAttachment (selectedTrack());
    // The new attachment comes first, so the knob is never left without one.
    auto shuffle = std::make_unique<SliderAttachment> (k->parameters, "shuffle", shuffleKnob);
    // The old attachment is destroyed by this assignment. The short overlap does no harm here,
    // since the id has no track suffix and both attachments write the same value to the same
    // parameter.
    shuffleAttachment = std::move (shuffle);
    updateShuffleLabel (false);
    updateHpLabel (false);
    updateLpLabel (false);
    updateAttackLabel (false);
    updateDecayLabel (false);
}

bool KelvoEditor::chromaticOn (int track) const
{
    auto* k = kelvo();
    if (k == nullptr)
        return false;
    // One bit per track: a mask of 5 (binary 101) means on for tracks 0 and 2. The unsigned shift
    // and the & 31 keep the shift defined for a negative mask or an index outside 0 to 31, which
    // wraps, so 32 reads bit 0.
    const int mask = (int) k->getStateProperty (kChromaticMaskKey);
    return ((juce::uint32) mask >> (juce::uint32) (track & 31)) & 1u;
}

//==============================================================================
void KelvoEditor::setLabel (juce::Label& label, const juce::String& text, bool live)
{
    // Without a notification, the label's listeners do not take this text for an edit.
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (live ? OrvaneLookAndFeel::Palette::labelLive
                                                                   : OrvaneLookAndFeel::Palette::labelRest));
}

void KelvoEditor::updateShuffleLabel (bool live)
{
    setLabel (shuffleLabel, live ? percent (shuffleKnob.getValue()) : "SHUFFLE", live);
}

void KelvoEditor::updateHpLabel (bool live)
{
    setLabel (hpLabel, live ? boxgfx::hzText ((float) hpKnob.getValue()) : "HP", live);
}

void KelvoEditor::updateLpLabel (bool live)
{
    setLabel (lpLabel, live ? boxgfx::hzText ((float) lpKnob.getValue()) : "LP", live);
}

void KelvoEditor::updateAttackLabel (bool live)
{
    setLabel (attackLabel, live ? percent (attackKnob.getValue()) : "ATTACK", live);
}

void KelvoEditor::updateDecayLabel (bool live)
{
    setLabel (decayLabel, live ? percent (decayKnob.getValue()) : "DECAY", live);
}

void KelvoEditor::updateLevelLabel (bool live)
{
    // The sign is tested on the rounded value: 0.4 reads 0, 0.6 reads +1 and -6.4 reads -6.
    const int db = juce::roundToInt (levelKnob.getValue());
    setLabel (levelLabel, live ? (db >= 1 ? "+" : "") + juce::String (db) : "LEVEL", live);
}

void KelvoEditor::updatePanLabel (bool live)
{
    // The side letter replaces the sign, so -0.25 reads L25 and 0.25 reads R25. Anything that
    // rounds to 0, such as 0.004, reads C.
    const int n = juce::roundToInt (panKnob.getValue() * 100.0);
    const auto text = n == 0 ? juce::String ("C") : (n < 0 ? "L" + juce::String (-n) : "R" + juce::String (n));
    setLabel (panLabel, live ? text : "PAN", live);
}

void KelvoEditor::updateBrightLabel (bool live)
{
    const int n = juce::roundToInt (timbreKnob.getValue() * 100.0);
    setLabel (timbreLabel, live ? (n > 0 ? "+" : "") + juce::String (n) + "%" : "TIMBRE", live);
}

void KelvoEditor::updatePitchLabel (bool live)
{
    // Rounding to tenths through an integer comes before the sign test, so -0.04 becomes a plain
    // zero and reads +0.0 ST rather than a negative zero. 7.26 reads +7.3 ST.
    const float x = (float) juce::roundToInt ((float) pitchKnob.getValue() * 10.0f) * 0.1f;
    setLabel (pitchLabel, live ? (x >= 0.0f ? "+" : "") + juce::String (x, 1) + " ST" : "PITCH", live);
}

void KelvoEditor::updateSlStretchLabel (bool live)
{
    // In single precision, as the parameter holds it: 0.001 reads OFF.
    const float s = juce::jlimit (0.0f, 1.0f, (float) sliceStretchKnob.getValue()) + 1.0f;
    const auto text = s <= 1.001f ? juce::String ("OFF") : juce::String (s, 2) + juce::String::fromUTF8 ("\xc3\x97");
    setLabel (sliceStretchLabel, live ? text : "STRETCH", live);
}

void KelvoEditor::updateDriveLabel (bool live)
{
    setLabel (driveLabel, live ? percent (driveKnob.getValue()) : "DRIVE", live);
    // fxNames is indexed by effect page, not by column: DRIVE is page 2 though it stands in the
    // last column. The name's bounds enclose the label's, so both are redrawn together.
    fxNames[2].repaint();
}

void KelvoEditor::updateDelayLabel (bool live)
{
    setLabel (delayLabel, live ? percent (delayKnob.getValue()) : "DELAY", live);
    fxNames[0].repaint();
}

void KelvoEditor::updateReverbLabel (bool live)
{
    setLabel (reverbLabel, live ? percent (reverbKnob.getValue()) : "REVERB", live);
    fxNames[1].repaint();
}

void KelvoEditor::updateRepeatLabel (bool live)
{
    juce::String text ("LOOPER");
    if (live)
    {
        // Off, then 1/2, 1/4, 1/8, then 1/16 up to 1/128 over the rest of the range.
        const float x = (float) looperKnob.getValue();
        if (x <= 0.0005f)
        {
            text = "OFF";
        }
        else
        {
            // From 0.15 up, the range is cut into 113 equal parts for the divisors 16 to 128. At
            // 0.5 that is 0.35 / 0.85 * 113 = 46.5, floored to 46, so the text is 1/62. At 1.0 the
            // result would be 113, and the clamp to 112 keeps it at 1/128.
            const float limited = juce::jmin (x, 1.0f);
            const int n = limited < 0.05f  ? 2
                          : limited < 0.1f ? 4
                          : limited < 0.15f
                              ? 8
                              : 16 + juce::jlimit (0, 112, (int) std::floor ((limited - 0.15f) / 0.85f * 113.0f));
            text = "1/" + juce::String (n);
        }
    }
    setLabel (looperLabel, text, live);
}

//==============================================================================
KelvoEditor::KnobRole KelvoEditor::knobRole (juce::Slider& knob)
{
    auto* k = kelvo();
    const int t = selectedTrack();
    // A lane holds one row of steps per track, and this picks the selected track's row. The
    // returned pointer refers into the processor's pattern and owns nothing, so the role is looked
    // up afresh for each event and follows a change of track.
    const auto lane = [k, t] (PatternModel::LockLane& l) { return k != nullptr ? l[t] : nullptr; };
    auto* p = k != nullptr ? &k->pattern : nullptr;
    using Label = void (KelvoEditor::*) (bool);
    const auto role = [] (bool& flag, Label label, std::atomic<float>* steps) {
        return KnobRole { &flag, label, steps };
    };
    if (&knob == &levelKnob)
        return role (levelDragging, &KelvoEditor::updateLevelLabel, p ? lane (p->plLvl) : nullptr);
    if (&knob == &panKnob)
        return role (panDragging, &KelvoEditor::updatePanLabel, nullptr);
    if (&knob == &driveKnob)
        return role (driveDragging, &KelvoEditor::updateDriveLabel, nullptr);
    if (&knob == &delayKnob)
        return role (delayDragging, &KelvoEditor::updateDelayLabel, p ? lane (p->plDly) : nullptr);
    if (&knob == &reverbKnob)
        return role (reverbDragging, &KelvoEditor::updateReverbLabel, p ? lane (p->plRvb) : nullptr);
    if (&knob == &pitchKnob)
        return role (pitchDragging, &KelvoEditor::updatePitchLabel, p ? lane (p->plPitch) : nullptr);
    if (&knob == &hpKnob)
        return role (hpDragging, &KelvoEditor::updateHpLabel, p ? lane (p->plHP) : nullptr);
    if (&knob == &lpKnob)
        return role (lpDragging, &KelvoEditor::updateLpLabel, p ? lane (p->plLP) : nullptr);
    // SHUFFLE has a single row of steps shared by the tracks, so it is not indexed by track.
    if (&knob == &shuffleKnob)
        return role (shuffleDragging, &KelvoEditor::updateShuffleLabel, p ? p->plShuffle : nullptr);
    if (&knob == &attackKnob)
        return role (attackDragging, &KelvoEditor::updateAttackLabel, p ? lane (p->plAtk) : nullptr);
    if (&knob == &decayKnob)
        return role (decayDragging, &KelvoEditor::updateDecayLabel, p ? lane (p->plDec) : nullptr);
    if (&knob == &looperKnob)
        return role (looperDragging, &KelvoEditor::updateRepeatLabel, p ? lane (p->plRep) : nullptr);
    if (&knob == &sliceStretchKnob)
        return role (sliceStretchDragging, &KelvoEditor::updateSlStretchLabel, p ? lane (p->plSlStr) : nullptr);
    // TIMBRE is the fallback. A new knob wired to the drag handlers needs its own branch above, or
    // a release build, where the assertion is gone, treats it as TIMBRE.
    jassert (&knob == &timbreKnob);
    return role (timbreDragging, &KelvoEditor::updateBrightLabel, p ? lane (p->plBrt) : nullptr);
}

void KelvoEditor::knobDragStarted (juce::Slider& knob)
{
    // The flag is raised before any value change of the drag arrives, because knobValueChanged
    // ignores changes without it.
    const auto role = knobRole (knob);
    *role.dragging = true;
    (this->*role.updateLabel) (true);
    // A recipe sound is not re-rendered at every step of a pitch drag, only once it ends.
    if (&knob == &pitchKnob)
        if (auto* k = kelvo())
            k->slots.holdRenders.store (true);
}

void KelvoEditor::knobValueChanged (juce::Slider& knob)
{
    const auto role = knobRole (knob);
    // Only the user's own drags write locks: the attachment, the host and the selection move knobs too.
    if (! *role.dragging)
        return;
    (this->*role.updateLabel) (true);
    if (role.steps == nullptr || selectedSteps == 0)
        return; // PAN and DRIVE have no lane; without a selection the knob has just moved its parameter

    // The lock holds the knob's own value, not a normalised one. Bit s of the selection stands for
    // step s, so a selection of 5 writes steps 0 and 2. Relaxed stores keep each float whole but
    // promise no order, so a reader may briefly see only some of the steps changed.
    const float v = (float) knob.getValue();
    for (int s = 0; s < StepGrid::kSteps; ++s)
        if ((selectedSteps >> s) & 1u)
            role.steps[s].store (v, std::memory_order_relaxed);
    refreshPLockMask();
    if (&knob == &looperKnob || &knob == &sliceStretchKnob)
        syncLockDots();
}

void KelvoEditor::knobDragEnded (juce::Slider& knob)
{
    // The label returns to the name only after the flag is down. Locks written during the drag
    // stay, since nothing here restores the old values.
    const auto role = knobRole (knob);
    *role.dragging = false;
    (this->*role.updateLabel) (false);
    if (&knob == &pitchKnob)
        stretchDragEnded(); // the same release of the held renders
}

void KelvoEditor::lockSwitchClicked (juce::Button& button)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    const float v = button.getToggleState() ? 1.0f : 0.0f;
    // Any button other than TAPE STOP is taken as REV.
    auto& lane = &button == &tapeStopButton ? k->pattern.plTape : k->pattern.plRev;

    if (selectedSteps != 0)
    {
        // Detached while steps are selected, the button stands for their locks, focused or not: whatever it
        // now shows is stored.
        for (int s = 0; s < StepGrid::kSteps; ++s)
            if ((selectedSteps >> s) & 1u)
                lane[t][s].store (v, std::memory_order_relaxed);
    }
    else
    {
        // Attached, the click has toggled the parameter; while recording it also lands on the playing step.
        const int s = k->readouts.playStep[t].load (std::memory_order_relaxed);
        // A playing step below 0 or past the grid matches no step, so the click then changes only
        // the parameter. The check must come before the store, which uses s as an index.
        if (! recordOn || s < 0 || s >= StepGrid::kSteps)
            return;
        lane[t][s].store (v, std::memory_order_relaxed);
    }
    refreshPLockMask();
    if (&button == &tapeStopButton)
        syncLockDots();
}

void KelvoEditor::recordClicked()
{
    const bool on = recordButton.getToggleState();
    // The editor keeps its own copy for lockSwitchClicked, and the processor gets its copy through
    // the mailbox.
    recordOn = on;
    if (auto* k = kelvo())
        k->mailboxes.recordArmed.store (on);
    // Recording follows the playing step, not a selection.
    if (on && selectedSteps != 0)
        onSelectionChanged (0, -1);
    syncSampleEditor();
}

// The hold is one flag shared with the PITCH drag, not a count, so the first drag to end releases
// it for both.
void KelvoEditor::stretchDragStarted()
{
    if (auto* k = kelvo())
        k->slots.holdRenders.store (true);
}

void KelvoEditor::stretchDragEnded()
{
    if (auto* k = kelvo())
    {
        // The flag is cleared before the signal, so whoever the event wakes finds the hold already
        // gone.
        k->slots.holdRenders.store (false);
        k->slots.renderWake.signal();
    }
}
