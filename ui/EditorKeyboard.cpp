/*
 * Turns key presses and stray clicks into edits of the selected track's pattern, the current
 * slice, the mode or the tab. keyPressed tests its shortcuts from top to bottom and returns at the
 * first match: command chords come first, then any other modified key is refused, and plain arrows
 * and delete follow. Step edits are written straight into the pattern, after which the grid's own
 * copies are read back from it. stepClipboard carries whole steps from a copy to later pastes.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// Keyboard shortcuts, the press listener on the content, and click-away.
//
// Keys: Cmd+Z undo; 1 to 8 mute the track on that tab; Cmd+Up/Down step through the mode picker's rows;
// Cmd+Left/Right step through the tabs; Cmd+C/V copy and paste whole steps; Left/Right step the slice of the
// selected steps (or the current slice); Delete/Backspace clear the selected steps. Keys the editor does not
// take travel on to the host.

namespace
{
// The mode picker's rows SAMPLE, RESYNTHESIS, EFFECTS, MASTER hold these modes; the table is its own inverse.
constexpr int kModeOfRow[KelvoEditor::kNumModes] = { 0, 2, 1, 3 };
constexpr int kModifierKeys = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier |
                              juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

int tabPositionOf (int track)
{
    for (int p = 0; p < (int) InstrumentTabs::kOrder.size(); ++p)
        if (InstrumentTabs::kOrder[(size_t) p] == track)
            return p;
    // A track missing from the order counts as the first tab, so stepping still starts from a
    // valid position.
    return 0;
}

// The remainder of a negative value is negative in C++, hence the second round: wrap (-1, 8) gives
// -1, then 7, then 7.
int wrap (int value, int count) { return ((value % count) + count) % count; }

// The digit 1 to 8 of a main-keyboard or keypad key, 0 for any other key.
int digitOf (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code >= '1' && code <= '8')
        return code - '0';
    const int pads[] = { juce::KeyPress::numberPad1, juce::KeyPress::numberPad2, juce::KeyPress::numberPad3,
                         juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                         juce::KeyPress::numberPad7, juce::KeyPress::numberPad8 };
    for (int i = 0; i < 8; ++i)
        if (code == pads[i])
            return i + 1;
    return 0;
}

// The letter must be passed as a capital; both cases match because the key code may be either.
bool isLetter (const juce::KeyPress& key, char upper)
{
    const int code = key.getKeyCode();
    return code == upper || code == upper - 'A' + 'a';
}

// A null component counts as outside.
bool isWithin (const juce::Component* c, const juce::Component& area)
{
    return c != nullptr && (c == &area || area.isParentOf (c));
}
} // namespace

bool KelvoEditor::keyPressed (const juce::KeyPress& key)
{
    // Runs before any shortcut is matched, so keys that are passed on to the host count as user
    // input too.
    lastUserInputMs = nowMs();
    wakeFrames();
    const auto mods = key.getModifiers();
    const bool command = mods.isCommandDown();
    const bool noModifiers = (mods.getRawFlags() & kModifierKeys) == 0;
    const int code = key.getKeyCode();
    const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;
    auto* k = kelvo();
    const int t = selectedTrack();

    // With Shift held this does not match, and the key ends at the modifier check below, which
    // returns false.
    if (isLetter (key, 'Z') && command && ! mods.isShiftDown())
    {
        performUndo();
        return true;
    }
    if (const int digit = digitOf (key); digit > 0 && noModifiers && tabs.onToggleMute)
    {
        tabs.onToggleMute (InstrumentTabs::kOrder[(size_t) digit - 1]);
        tabs.repaint();
        return true;
    }
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && command)
    {
        // The table turns the mode into a row, the step is taken among rows, and the table turns
        // it back: from mode 2 (row 1), Down gives row 2, which is mode 1. Up from row 0 wraps to
        // the last row.
        const int row = kModeOfRow[juce::jlimit (0, kNumModes - 1, mode)];
        setMode (kModeOfRow[wrap (row + (code == juce::KeyPress::upKey ? -1 : 1), kNumModes)]);
        return true;
    }
    if ((left || right) && command)
    {
        if (k == nullptr || ! tabs.onSelect)
            return false;
        tabs.onSelect (InstrumentTabs::kOrder[(size_t) wrap (tabPositionOf (t) + (left ? -1 : 1), 8)]);
        return true;
    }
    if (isLetter (key, 'C') && command && selectedSteps != 0)
    {
        if (k == nullptr)
            return false;
        stepClipboard.clear();
        int first = -1;
        for (int s = 0; s < StepGrid::kSteps; ++s)
        {
            if (((selectedSteps >> s) & 1u) == 0)
                continue;
            if (first < 0)
                first = s;
            // Steps are kept relative to the lowest selected one: steps 3, 5 and 8 are stored with
            // offsets 0, 2 and 5, so their gaps survive the paste.
            stepClipboard.emplace_back (s - first, k->pattern.getStepData (t, s));
        }
        return true;
    }
    if (isLetter (key, 'V') && command && selectedSteps != 0)
    {
        if (k == nullptr)
            return false;
        if (stepClipboard.empty())
            return true;
        if (stepClipboard.size() == 1)
        {
            // One copied step is stamped onto the whole selection.
            for (int s = 0; s < StepGrid::kSteps; ++s)
                if ((selectedSteps >> s) & 1u)
                    k->pattern.setStepData (t, s, stepClipboard.front().second);
        }
        else
        {
            // A block lands from the lowest selected step on; what would fall past the last step is dropped.
            const int base = juce::findHighestSetBit (selectedSteps & (~selectedSteps + 1));
            // The base is the index of the lowest set bit: selection 10100 in binary and its
            // negation leave 00100, so the block starts at step 2.
            for (const auto& [offset, data] : stepClipboard)
                if (base + offset < StepGrid::kSteps)
                    k->pattern.setStepData (t, base + offset, data);
        }
        // The grid draws from its own copies of steps, pans and nudges, so each is read back once
        // the pattern is written.
        reloadGridSteps();
        refreshPanPreview();
        refreshTimingData();
        refreshPLockMask();
        onSelectionChanged (selectedSteps, focusStep);
        syncLockDots();
        syncSampleEditor();
        stepGrid.repaint();
        return true;
    }
    // Also catches chords whose condition failed above, such as Cmd+C with nothing selected.
    if (! noModifiers)
        return false;

    if (left || right)
    {
        if (k == nullptr || ! inSlice (t))
            return false;
        const int d = right ? 1 : -1;
        // The last valid slice index; a count of 0 is treated as one slice, so the upper limit
        // never drops below 0.
        const int last = juce::jlimit (1, SliceSettings::kMaxSlices, k->effects.sliceSettings[t].count.load (relaxed)) -
                         1;
        if (selectedSteps != 0)
        {
            const auto mask = k->pattern.activeMask[t].load (relaxed);
            int chosen = -1;
            for (int s = 0; s < StepGrid::kSteps; ++s)
            {
                // Selected steps that are off are skipped and keep their slice.
                if (((selectedSteps & mask) >> s & 1u) == 0)
                    continue;
                auto& lock = k->pattern.plSlice[t][s];
                const float cur = lock.load (relaxed);
                // A step without a slice lock counts as slice 0, so Right gives it slice 1 and
                // Left locks it to slice 0. The ends clamp instead of wrapping.
                const int next = juce::jlimit (0, last, (std::isnan (cur) ? 0 : (int) std::nearbyint (cur)) + d);
                lock.store ((float) next, relaxed);
                // The slice to audition is the focused step's if that step moved, otherwise the
                // lowest moved step's.
                if (chosen < 0 || s == focusStep)
                    chosen = next;
            }
            if (chosen < 0)
                return true;
            autoSliceLayout[t] = false;
            // Track and slice share one integer, the track shifted up by eight bits: track 2 with
            // slice 5 is 517.
            k->mailboxes.sliceAudition.store ((t << 8) | std::min (chosen, EditorMailboxes::kMostAuditionedSlice),
                                              relaxed);
            followSlice (t, chosen);
            refreshPLockMask();
            syncLockDots();
            syncSampleEditor();
            return true;
        }
        const int cur = currentSlice[t];
        // With no current slice, either arrow picks slice 0 first.
        const int next = cur < 0 ? 0 : juce::jlimit (0, last, cur + d);
        currentSlice[t] = next;
        k->mailboxes.sliceAudition.store ((t << 8) | std::min (next, EditorMailboxes::kMostAuditionedSlice), relaxed);
        followSlice (t, next);
        syncSampleEditor();
        return true;
    }

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && selectedSteps != 0)
    {
        if (k == nullptr)
            return false;
        auto& p = k->pattern;
        const bool sliced = inSlice (t);
        for (int s = 0; s < StepGrid::kSteps; ++s)
        {
            if (((selectedSteps >> s) & 1u) == 0)
                continue;
            // Every lock of the step but its slice; the shuffle and feedback locks at this step go too, for every
            // track that shares them.
            for (int lane = 0; lane < PatternModel::kNumTrackLocks; ++lane)
                if (&p.trackLockLane (lane) != &p.plSlice)
                    p.trackLockLane (lane)[t][s].store (NAN, relaxed);
            for (int band = 0; band < PatternModel::kNumEqLocks; ++band)
                p.plEq[t][band][s].store (NAN, relaxed);
            p.cycleFlags[t][s].store (0, relaxed);
            p.plShuffle[s].store (NAN, relaxed);
            p.plFdbk[s].store (NAN, relaxed);
            // An atomic AND clears this bit without losing a simultaneous change to another step's
            // bit. Velocities, ratchet count and gate length are left as they were.
            p.activeMask[t].fetch_and (~(1u << s), relaxed);
        }
        if (sliced)
            autoSliceLayout[t] = false;
        reloadGridMask();
        refreshPLockMask();
        refreshTimingData();
        onSelectionChanged (0, -1);
        syncLockDots();
        syncSampleEditor();
        return true;
    }
    return false;
}

void KelvoEditor::mouseDown (const juce::MouseEvent& e)
{
    // The pressed control's own handler has run already; a press anywhere else drops the confirmations armed
    // elsewhere.
    const auto* pressed = e.originalComponent;
    const auto* dot = dynamic_cast<const LockDot*> (pressed);
    // The dot's handler ran first, so a dot found armed here keeps its confirmation for the next
    // press.
    if (dot == nullptr || ! dot->armed)
        disarmDots();
    if (cycleBox.armedClear >= 0 && pressed != &cycleBox)
    {
        cycleBox.armedClear = -1;
        cycleBox.repaint();
    }

    if (actionBar.clearArmed && pressed != &actionBar)
    {
        actionBar.clearArmed = false;
        actionBar.repaint();
    }

    if (panLaneShown && ! isWithin (pressed, stepGrid) && ! isWithin (pressed, actionBar) &&
        (actionBar.panLaneShown || actionBar.panDragged))
    {
        // The bar's flags are lowered before the callback, so whatever it triggers already sees
        // the lane closed.
        actionBar.panLaneShown = actionBar.panPressed = actionBar.panDragged = false;
        if (actionBar.onPanLaneShown)
            actionBar.onPanLaneShown (false);
        actionBar.repaint();
    }
}

void KelvoEditor::clickAway()
{
    disarmDots();
    if (selectedSteps != 0)
        onSelectionChanged (0, -1);
    if (kelvo() != nullptr)
    {
        const int t = selectedTrack();
        if (currentSlice[t] >= 0)
        {
            // -1 stands for no current slice.
            currentSlice[t] = -1;
            syncSampleEditor();
        }
    }
    if (recordOn)
    {
        // The silent toggle sends no click, so the handler is called by hand and runs once, with
        // the button already off.
        recordButton.setToggleState (false, juce::dontSendNotification);
        if (recordButton.onClick)
            recordButton.onClick();
    }
}
