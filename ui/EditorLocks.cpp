/*
 * A lock is a float in a per-step lane of the processor's pattern, and NaN in it means the step
 * has none. A selection change stores the selection, detaches the lockable controls and loads them
 * with what the focused step plays; an empty selection reattaches them. Clearing writes NaN into
 * the lanes of the steps the selection reaches, then rebuilds what depends on them:
 * refreshPLockMask for the grid marks, syncLockDots for the dots and, with steps selected,
 * onSelectionChanged again for the controls. The stores come first because these read the lanes
 * afresh.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/ParameterGesture.h"
#include <array>
#include "platform/RelaxedOrder.h"

// The step selection and the parameter locks it shows: the grid's lock marks, the lock dots beside the
// lockable controls with their two-click clearing, and clearing the selected steps' automation.

namespace
{
// These dots are named because they break the [track][step] pattern: trim has two lanes, shuffle
// and feedback are indexed by step alone. layoutMode places the trim dot as lockDots[7], so that
// index has to follow a change here.
constexpr int kTrimDot = 7, kShuffleDot = 6, kFeedbackDot = 10;

// The lane a lock dot reads and clears at [track][step]; the trim dot has a second lane, the shared lanes
// ignore the track.
std::atomic<float>* dotLane (PatternModel& p, int dot, int t, int s, bool second = false)
{
    switch (dot)
    {
        case 0:
            return &p.plPitch[t][s];
        case 1:
            return &p.plAtk[t][s];
        case 2:
            return &p.plDec[t][s];
        case 3:
            return &p.plRev[t][s];
        case 4:
            return &p.plHP[t][s];
        case 5:
            return &p.plLP[t][s];
        case kShuffleDot:
            return &p.plShuffle[s];
        case kTrimDot:
            return second ? &p.plTrimE[t][s] : &p.plTrimS[t][s];
        case 8:
            return &p.plDly[t][s];
        case 9:
            return &p.plLvl[t][s];
        case kFeedbackDot:
            return &p.plFdbk[s];
        case 11:
            return &p.plRvb[t][s];
        case 12:
            return &p.plBrt[t][s];
        case 13:
            return &p.plTape[t][s];
        case 14:
            return &p.plRep[t][s];
        // Dot 15 lands here, and so would a new number without a case of its own: it would read
        // and clear the slice stretch lane.
        default:
            return &p.plSlStr[t][s];
    }
}

// Zero is a real lock, so only the NaN test tells a locked step from a free one; comparing with
// NAN by == is false even for NaN.
bool holdsLock (const std::atomic<float>& lock) { return ! std::isnan (lock.load (relaxed)); }

// The steps an action on the selection reaches: the selected ones, or every step when none is selected.
bool reaches (juce::uint32 selection, int s) { return selection == 0 || ((selection >> s) & 1u) != 0; }

// The sixteen per-track lanes that clearing a step's automation empties ("plSlice" and the shared lanes stay).
std::array<PatternModel::LockLane*, 16> clearedLanes (PatternModel& p)
{
    // refreshPLockMask and clearAutomation both walk this list, so a lane added here is marked in
    // the grid and cleared together.
    return { &p.plPitch, &p.plLP,  &p.plHP,  &p.plAtk, &p.plDec, &p.plRev,  &p.plTime, &p.plTrimS,
             &p.plTrimE, &p.plDly, &p.plLvl, &p.plRvb, &p.plBrt, &p.plTape, &p.plRep,  &p.plSlStr };
}
} // namespace

// Also called with an unchanged selection after locks were cleared, to reload the controls. The
// selection fields are set first because the calls further down read them.
void KelvoEditor::onSelectionChanged (juce::uint32 mask, int focus)
{
    if (mask != 0)
    {
        // An open browser keeps the keyboard focus.
        if (isShowing() && ! browser.isVisible())
            grabKeyboardFocus();
        selectedSteps = mask;
        focusStep = focus;
        stepGrid.selection.mask = mask;
        stepGrid.selection.primaryStep = stepGrid.selection.anchorStep = focus;
        stepGrid.repaint();
        // Steps are edited with the sample area collapsed, so the cycle box has its room.
        if (expandAmount > 0.0f)
        {
            // The amount has to be zero before layoutMode, which derives the sample area's height
            // from it. The dots follow, since the pill is placed from the armed dot's new
            // position.
            expandAmount = 0.0f;
            layoutMode();
            syncLockDots();
            repaint();
        }
        cycleBox.setVisible (true);
        cycleBox.toFront (false);
        cycleBox.repaint();
    }
    else
    {
        selectedSteps = 0;
        // The focus is kept even with nothing selected; masterFeedback still reads that step's
        // lock when it is not negative.
        focusStep = focus;
        stepGrid.selection.mask = 0;
        stepGrid.selection.primaryStep = stepGrid.selection.anchorStep = focus;
        stepGrid.repaint();
        cycleBox.setVisible (false);
    }

    auto* k = kelvo();
    // The range test on focus stands before the shift and the lane access below, which need a
    // valid step. Only an active step makes the view follow its slice.
    const int t = selectedTrack();
    if (k != nullptr && focus >= 0 && focus < StepGrid::kSteps && inSlice (t) &&
        ((k->pattern.activeMask[t].load (relaxed) >> focus) & 1u) != 0)
    {
        // NaN has to be caught before rounding to an integer; a step without a slice lock counts
        // as slice 0.
        const float slice = k->pattern.plSlice[t][focus].load (relaxed);
        followSlice (t, std::isnan (slice) ? 0 : juce::roundToInt (slice));
    }
    syncSampleEditor();

    // This runs before the early return below, so an empty selection ends with the controls
    // attached to their parameters again.
    if (mask == 0)
        reconnectPLockKnobs();
    if (mask == 0 || k == nullptr)
    {
        refreshPLockMask();
        return;
    }

    // Detached, the lockable controls write locks instead of moving their parameters.
    for (auto* a :
         { &pitchAttachment, &shuffleAttachment, &hpAttachment, &lpAttachment, &attackAttachment, &decayAttachment })
        a->reset();
    reverseAttachment.reset();
    tapeStopAttachment.reset();
    for (auto* a : { &looperAttachment, &sliceStretchAttachment, &delayAttachment, &reverbAttachment, &levelAttachment,
                     &timbreAttachment })
        a->reset();

    if (focusStep >= 0 && focusStep < StepGrid::kSteps)
    {
        // Each control shows what the focused step plays: its lock, else the track's parameter.
        const int f = focusStep;
        auto& p = k->pattern;
        // For track 2, "pitch" reads the parameter "pitch2", while a shared one such as "shuffle"
        // is read by its bare name.
        const auto played = [k, t] (const std::atomic<float>& lock, const juce::String& baseId, bool perTrack = true)
        {
            // One load serves both the test and the result, so a store from another thread between
            // them cannot let NaN through.
            const float v = lock.load (relaxed);
            return std::isnan (v) ? rawParameter (k->parameters, perTrack ? baseId + juce::String (t) : baseId) : v;
        };
        // Switches are stored as floats and count as on above 0.5. Loading without notification
        // keeps the shown value from being written back as a lock on the selected steps.
        tapeStopButton.setToggleState (played (p.plTape[t][f], "tapeStop") > 0.5f, juce::dontSendNotification);
        sliceStretchKnob.setValue (played (p.plSlStr[t][f], "slStretch"), juce::dontSendNotification);
        looperKnob.setValue (played (p.plRep[t][f], "repeat"), juce::dontSendNotification);
        reverseButton.setToggleState (played (p.plRev[t][f], "reverse") > 0.5f, juce::dontSendNotification);
        const std::tuple<juce::Slider*, const std::atomic<float>*, const char*, bool> knobs[] = {
            { &timbreKnob, &p.plBrt[t][f], "bright", true }, { &levelKnob, &p.plLvl[t][f], "level", true },
            { &delayKnob, &p.plDly[t][f], "delay", true },   { &reverbKnob, &p.plRvb[t][f], "reverb", true },
            { &pitchKnob, &p.plPitch[t][f], "pitch", true }, { &shuffleKnob, &p.plShuffle[f], "shuffle", false },
            { &hpKnob, &p.plHP[t][f], "hpCutoff", true },    { &lpKnob, &p.plLP[t][f], "lpCutoff", true },
            { &attackKnob, &p.plAtk[t][f], "attack", true }, { &decayKnob, &p.plDec[t][f], "decay", true },
        };
        for (const auto& [knob, lock, id, perTrack] : knobs)
            knob->setValue (played (*lock, id, perTrack), juce::dontSendNotification);
    }
    updatePitchLabel (false);
    updateShuffleLabel (false);
    updateHpLabel (false);
    updateLpLabel (false);
    updateAttackLabel (false);
    updateDecayLabel (false);
    refreshPLockMask();
}

// Builds one bit per step for the selected track, so locks on steps 0 and 3 give 1 + 8 = 9. The
// grid repaints only when the mask differs. A slice lock alone leaves a step unmarked.
void KelvoEditor::refreshPLockMask()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    auto& p = k->pattern;
    juce::uint32 mask = 0;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        // The mask tests bits 9 to 11: flags of 0x200 mark the step, 0x1ff do not.
        bool locked = holdsLock (p.plShuffle[s]) || holdsLock (p.plFdbk[s]) ||
                      (p.cycleFlags[t][s].load (relaxed) & 0xe00u) != 0; // a rule of two cycles or more
        for (auto* lane : clearedLanes (p))
            locked = locked || holdsLock ((*lane)[t][s]);
        // The EQ lanes put the lock's index before the step, unlike the lanes above.
        for (int e = 0; e < PatternModel::kNumEqLocks; ++e)
            locked = locked || holdsLock (p.plEq[t][e][s]);
        if (locked)
            mask |= 1u << s;
    }
    if (mask != stepGrid.lockMask)
    {
        stepGrid.lockMask = mask;
        stepGrid.repaint();
    }
}

// Lights a dot when at least one reached step holds a lock in its lane, then places the pill. The
// lane is chosen by array index here but by dot.lane in lockDotClicked, so the two must agree for
// a dot to clear what it shows.
void KelvoEditor::syncLockDots()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    const juce::uint32 m = selectedSteps;
    for (int d = 0; d < kNumLockDots; ++d)
    {
        auto& dot = lockDots[d];
        bool lit = false;
        for (int s = 0; k != nullptr && s < StepGrid::kSteps && ! lit; ++s)
            if (reaches (m, s))
                lit = holdsLock (*dotLane (k->pattern, d, t, s)) ||
                      (d == kTrimDot && holdsLock (*dotLane (k->pattern, d, t, s, true)));

        // A dot stands beside its control only while that control is there.
        switch (d)
        {
            case 1:
            case 2:
            case kTrimDot:
                lit = lit && attackKnob.isVisible();
                break;
            // Dots 3 and 12 have opposite conditions on the timbre knob, so they are not shown
            // together.
            case 3:
                lit = lit && ! timbreKnob.isVisible();
                break;
            case 12:
                lit = lit && timbreKnob.isVisible();
                break;
            case 13:
            case 14:
            case 15:
                lit = lit && sliceKnobRow;
                break;
            default:
                break;
        }

        if (lit && ! dot.isVisible())
            dot.setVisible (true);
        if (! lit)
        {
            // A dot that goes dark also loses its pending question; otherwise it could come back
            // armed and clear on a single click.
            dot.armed = false;
            if (dot.isVisible())
                dot.setVisible (false);
        }
    }

    // The pill stands above the armed dot, 4 units inside the design's width.
    LockDot* armed = nullptr;
    for (auto& dot : lockDots)
        if (dot.isVisible() && dot.armed)
            armed = &dot;
    if (armed != nullptr)
    {
        // The dot's position is relative to its own parent, so it is converted to the content's
        // coordinates before the pill is placed.
        const auto inContent = content.getLocalPoint (armed->getParentComponent(), armed->getPosition());
        const int c = inContent.x + armed->getWidth() / 2;
        constexpr int kPillWidth = 118, kPillHeight = 18, kHalf = 59, kMargin = 4;
        // A dot centred at 50 is below 59 + 4, so x is 4; one centred at 100 gives 41. Near the
        // right edge x stops at the design width less 122, leaving 4 units beside the 118 wide
        // pill.
        const int x = c < kHalf + kMargin ? kMargin : juce::jmin (c, kDesignWidth - kHalf - kMargin) - kHalf;
        deletePill.setBounds (x, inContent.y - 21, kPillWidth, kPillHeight);
        deletePill.toFront (false);
    }
    deletePill.setVisible (armed != nullptr);
}

void KelvoEditor::disarmDots()
{
    bool any = false;
    for (auto& dot : lockDots)
    {
        if (! dot.armed)
            continue;
        // The flags are dropped before syncLockDots runs, since it shows the pill for a dot it
        // finds armed.
        dot.armed = false;
        dot.repaint();
        any = true;
    }
    if (any)
        syncLockDots();
}

void KelvoEditor::lockDotClicked (LockDot& dot)
{
    if (! dot.armed)
    {
        // First click: at most one dot asks at a time.
        disarmDots();
        // Set after disarmDots, which would otherwise clear it again; syncLockDots then finds this
        // dot and brings up the pill.
        dot.armed = true;
        dot.repaint();
        syncLockDots();
        return;
    }

    if (auto* k = kelvo())
    {
        const int t = selectedTrack();
        for (int s = 0; s < StepGrid::kSteps; ++s)
        {
            if (! reaches (selectedSteps, s))
                continue;
            dotLane (k->pattern, dot.lane, t, s)->store (NAN, relaxed);
            if (dot.lane == kTrimDot)
                dotLane (k->pattern, dot.lane, t, s, true)->store (NAN, relaxed);
        }
        refreshPLockMask();
        // Selected steps have detached controls, which would go on showing the removed lock. With
        // none selected the attachments already show the parameters.
        if (selectedSteps != 0)
            onSelectionChanged (selectedSteps, focusStep);
        syncSampleEditor();
        syncLockDots();
    }
    // Once the lanes are empty syncLockDots has normally disarmed the dot; this also covers a
    // click without a processor.
    disarmDots();
}

// Works on the selected track only. Shuffle, feedback and slice locks survive, so a step holding a
// shuffle or feedback lock keeps its grid mark.
void KelvoEditor::clearAutomation()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    auto& p = k->pattern;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        if (! reaches (selectedSteps, s))
            continue;
        for (auto* lane : clearedLanes (p))
            (*lane)[t][s].store (NAN, relaxed);
        for (int e = 0; e < PatternModel::kNumEqLocks; ++e)
            p.plEq[t][e][s].store (NAN, relaxed);
        // The whole word goes to zero, not just the bits refreshPLockMask tests.
        p.cycleFlags[t][s].store (0, relaxed);
    }
    refreshPLockMask();
    refreshTimingData();
    if (selectedSteps != 0)
        onSelectionChanged (selectedSteps, focusStep);
    syncLockDots();
    syncSampleEditor();
}

void KelvoEditor::clearStepAutomation (bool all)
{
    const juce::uint32 kept = selectedSteps;
    // An empty selection makes reaches accept each step, so it is emptied for the call and put
    // back afterwards.
    if (all)
        selectedSteps = 0;
    clearAutomation();
    selectedSteps = kept;
    // With the selection emptied, clearAutomation skipped its own reload of the controls, so it is
    // done here for the restored steps.
    if (selectedSteps != 0)
        onSelectionChanged (selectedSteps, focusStep);
}
