/*
 * Turns mouse events on the grid into edits of its step arrays and callback calls. The press picks
 * a region and marks what it hit in the gesture fields; the drag and the release choose their
 * branch from those fields alone, so the pointer may leave the region without changing the
 * gesture. A press on an on step or its header stays undecided until the pointer passes a pixel
 * threshold, and a release before that counts as a click. Presses that only fire a callback leave
 * the gesture fields idle, so the rest of that press does nothing.
 */
#include "ui/sequencer/StepGrid.h"
#include <algorithm>
#include <cmath>
#include "processor/EngineSizes.h"

// The grid's mouse handling: hover, press, drag, release, double-click and wheel. A gesture changes the grid's
// own copy at once, repaints, and tells the editor through the callbacks; one gesture runs from press to release
// and its release clears exactly its own state.
//
// A popup click is the framework's (the right button; with Ctrl on a Mac). Shift, Cmd and Alt are the event's
// keyboard modifiers; Alt at a drop copies instead of moving.

namespace
{
constexpr int kNudgeStripBottom = 15, kSelectionRowTop = 16, kSelectionRowBottom = 31;
constexpr float kNudgeStep = 20.0f;                 // the handler turns one click into 10 ms
constexpr float kHeaderDragStart = 4.0f;            // px sideways before a header press becomes a drag
constexpr float kPaintStart = 3.0f;                 // px before a paint press starts painting other steps
constexpr float kSidewaysErase = 8.0f;              // px sideways, and twice the vertical, before an erase or move
constexpr float kVerticalDrag = 4.0f;               // px up or down before a velocity drag
// 127 / 80 is 1.5875 velocity units per pixel, so 16 px up adds 25.4.
constexpr float kVelocityPerPixel = 127.0f / 80.0f; // 80 px span the whole velocity range
constexpr float kPixelsPerSemitone = 5.0f;
constexpr int kDwellMove = 2; // a move of 3 px or more restarts the dwell
// Upper bound of the hit walk in paintHits: 32 x 3 = 96 entries. The start hit is not stored, so
// even a walk over the full grid needs at most 95.
constexpr int kMaxWalk = StepGrid::kSteps * StepGrid::kHits;

// Nearest integer, halves away from zero.
float roundNote (float semitones) { return (float) std::lround (semitones); }
} // namespace

//==============================================================================
void StepGrid::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The distance is taken from the previous event, since lastMove follows every one: a slow
    // creep of 1 or 2 px per event lets the dwell run on.
    if ((int) p.getDistanceFrom (lastMove) > kDwellMove)
        dwell = 0.0f;
    lastMove = p;
    updateCursor (p);

    // Kept for the comparison at the end: only a change of lane or knob repaints from here, a
    // change of cell or header hover alone does not.
    const int laneBefore = laneHover, pitchBefore = pitchHover;
    const float x = (float) p.x;
    if (p.y >= kSelectionRowTop && p.y <= kSelectionRowBottom)
    {
        headerHover = stepAtX (x);
        cellHover = laneHover = -1;
    }
    else
    {
        headerHover = -1;
        const int i = stepAtPoint (p);
        // The length handle lies over the bottom of the cells, so it has to be ruled out before a
        // cell counts as hovered. With the pan lane shown, off steps have nothing to grab and get
        // no hover.
        if (p.y > kSelectionRowBottom && ! onLengthHandle (p) && i >= 0 && i < patternLength && (! panLane || isOn (i)))
        {
            cellHover = i;
            laneHover = sliceMode ? laneFromY ((float) p.y) : -1;
        }
        else
        {
            cellHover = laneHover = -1;
        }
    }

    // The knob wins over whatever lies under it, in the same order as in mouseDown, so the hover
    // announces what a press would take.
    pitchHover = noteKnobAt (p);
    if (pitchHover >= 0)
        cellHover = headerHover = -1;
    if (laneHover != laneBefore || pitchHover != pitchBefore)
        repaint();
}

void StepGrid::mouseEnter (const juce::MouseEvent& e) { updateCursor (e.getPosition()); }

void StepGrid::mouseExit (const juce::MouseEvent&)
{
    const bool shown = pitchHover >= 0 || laneHover >= 0;
    lengthHandleHover = false;
    headerHover = pitchHover = cellHover = laneHover = -1;
    // Far outside the grid, so the first move after the pointer returns measures more than 2 px
    // and restarts the dwell.
    lastMove = { -100, -100 };
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (shown)
        repaint();
}

//==============================================================================
void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    dwell = 0.0f;
    pressed = true;
    const auto p = e.getPosition();

    // The order is the priority. Knobs come first because they lie over the other regions, and a
    // shown pan lane then takes the whole remaining area, strip and selection row included. The
    // last two tests need only a lower edge, as the smaller y values are already gone.
    if (const int knob = noteKnobAt (p); knob >= 0)
        pressNoteKnob (knob, (float) p.y);
    else if (panLane)
        pressPanLane (p);
    else if (p.y <= kNudgeStripBottom)
        pressNudgeStrip (p, e.mods);
    else if (p.y <= kSelectionRowBottom)
        pressSelectionRow (p, e.mods);
    else
        pressCells (p, e.mods);
}

void StepGrid::pressNoteKnob (int step, float y)
{
    // The start position and note are stored because the drag is relative to them. Nothing is
    // reported yet, so a press without a drag leaves a step without a note as it is.
    pitchDragStep = step;
    pitchDragStartY = y;
    pitchDragStartValue = roundNote (std::isnan (pitches[step]) ? defaultPitch : pitches[step]);
    repaint();
}

void StepGrid::pressPanLane (juce::Point<int> position)
{
    // Only the bars of on steps take a press while the pan lane is shown.
    const int step = stepAtX ((float) position.x);
    if (step < 0 || step >= patternLength || ! isOn (step) || position.y < 32)
        return;
    // Set only after a hit: a press on an off step or outside the pattern cannot turn into a pan
    // drag later.
    panDragging = true;
    pans[step] = panFromY ((float) position.y);
    call (onStepPanChanged, step, pans[step]);
    repaint();
}

void StepGrid::pressNudgeStrip (juce::Point<int> position, juce::ModifierKeys mods)
{
    // The arrows act on the selection, so without one the whole strip counts as a click beside it.
    if (selection.mask == 0)
    {
        call (onClickAway);
        return;
    }
    // The popup click resets from anywhere in the strip, as it is tested before the pointer is
    // matched to a step.
    if (mods.isPopupMenu())
    {
        call (onNudgeReset, selection.primaryStep);
        return;
    }
    const float x = (float) position.x;
    for (int s = 0; s < kSteps; ++s)
    {
        if (! isSelected (s) || x < stepLeft (s) || x >= stepLeft (s) + cellWidth())
            continue;
        // Either half of a selected step's arrows moves the focused step's whole selection.
        const float middle = std::trunc (stepLeft (s) + cellWidth() / 2.0f);
        // The middle is cut to a whole pixel. With a cell 20.5 px wide at 12, 22.25 becomes 22, so
        // a press at x = 22 goes to the right half and sends +20; at 21 it sends -20.
        call (onNudge, selection.primaryStep, x < middle ? -kNudgeStep : kNudgeStep);
        return;
    }
    call (onClickAway);
}

void StepGrid::pressSelectionRow (juce::Point<int> position, juce::ModifierKeys mods)
{
    const int s = stepAtX ((float) position.x);
    if (s < 0 || s >= patternLength)
    {
        call (onClickAway);
        return;
    }
    // Shift presses and presses on off steps cannot start a drag, so they fall through and select
    // at once. For the others the selection waits for the release, otherwise starting a drag would
    // already change it.
    if (! mods.isShiftDown() && isOn (s))
    {
        // The header of an on step can be dragged onto another step: the release decides.
        headerPressStep = s;
        headerPressX = (float) position.x;
        headerDragging = false;
        return;
    }
    selectionClick (s, mods);
}

void StepGrid::pressCells (juce::Point<int> position, juce::ModifierKeys mods)
{
    // Tested before the steps, since the handle overlaps the lower edge of the cells.
    if (onLengthHandle (position))
    {
        lengthHandleDrag = true;
        return;
    }

    // Handled before pressedStep is set: it is still -1 from the last release, so dragging or
    // releasing the popup button does nothing more.
    if (mods.isPopupMenu())
    {
        const int s = stepAtPoint (position);
        if (s < 0 || s >= patternLength || ! isOn (s))
            return;
        if (sliceMode)
        {
            switchOff (s);
            call (onStepToggled, s + 1, false);
            repaint();
        }
        else
        {
            cycleRatchet (s);
        }
        return;
    }

    // The gate handle takes a press only once its hint has faded in beyond 0.3. The hit area is 4
    // px wider at each side and 3 px taller above and below than the handle.
    if (gateHintStep >= 0 && gateHintAmount > 0.3f &&
        gateHandleRect (gateHintStep).expanded (4.0f, 3.0f).contains (position.toFloat()))
    {
        pressedStep = gateDragStep = gateHintStep;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    int s = stepAtPoint (position);
    // Steps past the pattern's end count as no step, so a press there is a click away.
    if (s >= patternLength)
        s = -1;
    pressedStep = s;
    if (s < 0)
    {
        call (onClickAway);
        return;
    }

    if (sliceMode)
    {
        const int lane = laneFromY ((float) position.y);
        if (! isOn (s))
        {
            painting = true;
            paintMoved = false;
            paintStart = position;
            lastPaintStep = s;
            // The lane is fixed at the press: later steps of this stroke go into it even when the
            // pointer drifts into another lane.
            paintLane = lane;
            pressedWasOn = false;
            // Switched on before the callback, so that the handler's reload has the last word on
            // the mask tested below.
            switchOn (s, EngineSizes::kFullVelocity);
            call (onSliceLaneStep, s, lane, false);
            // The handler reloads the mask: a lane without slices leaves the step off.
            if (isOn (s))
                call (onFollowSlice, s);
            repaint();
            return;
        }
        // A press in another lane moves the on step there and ends the gesture: pressedStep goes
        // back to -1, so the release does not also count as a selection click. In the step's own
        // lane the press falls through to pressTarget.
        if (stepLane (s) != lane)
        {
            call (onSliceLaneStep, s, lane, false);
            call (onFollowSlice, s);
            pressedStep = -1;
            repaint();
            return;
        }
    }
    else if (! isOn (s))
    {
        // A press inside the gate tail of an earlier on step drags that step's gate.
        for (int p = s - 1; p >= 0; --p)
        {
            if (! isOn (p))
                continue;
            // Only the nearest earlier on step is checked, because a gate is cut at the next on
            // step and no farther one can reach here. With step 4 on and a gate of 3 it covers 4
            // to 6: a press on 6 drags that gate, a press on 7 switches step 7 on.
            if (lastCoveredStep (p) >= s)
            {
                pressedStep = gateDragStep = p;
                setMouseCursor (juce::MouseCursor::NormalCursor);
                return;
            }
            break;
        }
    }
    pressTarget (s, position);
}

void StepGrid::pressTarget (int step, juce::Point<int> position)
{
    pressedWasOn = isOn (step);
    if (pressedWasOn)
    {
        // Nothing changes yet: the drag or the release decides what the press was.
        pressedSub = subAtX (step, (float) position.x);
        pressX = (float) position.x;
        pressY = (float) position.y;
        // Velocity drags are relative to this value, so grabbing a bar does not make it jump to
        // the pointer.
        pressVelocity = velocities[step][pressedSub];
        velocityDragging = false;
        erasing = false;
        return;
    }
    painting = true;
    paintMoved = false;
    paintStart = position;
    lastPaintStep = step;
    switchOn (step, EngineSizes::kFullVelocity);
    call (onStepToggled, step + 1, true);
    call (onVelocityChanged, step + 1, EngineSizes::kFullVelocity);
    repaint();
}

void StepGrid::cycleRatchet (int step)
{
    // The count runs 1, 2, 3 and back to 1; a stored 0 is treated as 1 and becomes 2. As count is
    // at most 2 when a hit is added, it is also the 0-based index of the new hit.
    const int count = std::max (ratchets[step], 1);
    const int next = count >= kHits ? 1 : count + 1;
    // A new hit starts at the first hit's velocity.
    if (next > count)
        velocities[step][count] = velocities[step][0];
    ratchets[step] = next;
    call (onRatchetCycled, step);
    repaint();
}

//==============================================================================
void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    dwell = 0.0f;
    const auto p = e.getPosition();
    const float x = (float) p.x;

    if (headerPressStep >= 0)
    {
        dragHeader (x);
    }
    else if (pitchDragStep >= 0)
    {
        // Up is positive: from note 3, a drag of 12 px up gives 12 / 5 = 2.4, rounded to 2, and so
        // note 5.
        const float note = juce::jlimit ((float) -kMaxNote, (float) kMaxNote,
                                         roundNote ((pitchDragStartY - (float) p.y) / kPixelsPerSemitone) +
                                             pitchDragStartValue);
        // NaN differs from every number, so for a step without a note the first drag event already
        // writes one, even when the distance rounds to 0.
        if (note != pitches[pitchDragStep])
        {
            pitches[pitchDragStep] = note;
            call (onStepPitchChanged, pitchDragStep, note);
            repaint();
        }
    }
    else if (panDragging)
    {
        const int step = stepAtX (x);
        // The pan drag follows the pointer from bar to bar. Off steps and the gaps between cells
        // are passed over without ending it.
        if (step >= 0 && step < patternLength && isOn (step))
        {
            pans[step] = panFromY ((float) p.y);
            call (onStepPanChanged, step, pans[step]);
            repaint();
        }
    }
    else if (gateDragStep >= 0)
    {
        dragGate (x);
    }
    else if (lengthHandleDrag)
    {
        const int length = lengthFromX (x);
        if (length != patternLength)
        {
            patternLength = length;
            call (onLengthChanged, length);
            repaint();
        }
    }
    else if (painting)
    {
        dragPaint (p);
    }
    else if (pressedStep >= 0 && pressedWasOn)
    {
        dragPressedOnStep (p);
    }
}

void StepGrid::dragHeader (float x)
{
    // The threshold counts only until it is passed once; coming back near the start keeps the
    // press a drag.
    if (! headerDragging && std::abs (x - headerPressX) < kHeaderDragStart)
        return;
    headerDragging = true;
    int target = stepAtX (x);
    // No drop preview for the source itself or past the pattern's end; stepAtX already gives -1 in
    // a gap. The release applies the same limits.
    if (target >= patternLength || target == headerPressStep)
        target = -1;
    if (target != dropStep || dropSlice != -1)
    {
        dropStep = target;
        dropSlice = -1;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void StepGrid::dragGate (float x)
{
    const int g = gateDragStep;
    int m = g;
    // Finds the last step whose left edge is at or before x, so a gap belongs to the step on its
    // left. Dragging step 4 into the column of step 6 gives m = 6 and a length of 3, cut to 2 if
    // the room is 2; left of step 4 the length stays 1.
    for (int k = g + 1; k < kSteps; ++k)
        if (x >= stepLeft (k))
            m = k;
    const int room = gateRoom (g);
    const int length = juce::jlimit (1, room, m - g + 1);
    // The second test catches a stored length longer than the room. With 8 stored and a room of 3
    // the effective gate is already 3, yet the drag has to write the 3 it shows.
    if (length != effectiveGate (g) || gateLengths[g] > room)
    {
        gateLengths[g] = length;
        call (onGateLengthChanged, g, length);
        repaint();
    }
}

void StepGrid::dragPaint (juce::Point<int> position)
{
    const int k = stepAtX ((float) position.x);
    if (! paintMoved)
    {
        // Until the pointer leaves the step or moves 3 px, the step keeps the full velocity of the
        // press; otherwise a slightly shaky click would set it from the pointer's height.
        if (k == lastPaintStep && position.getDistanceFrom (paintStart) < kPaintStart)
            return;
        paintMoved = true;
    }
    if (k < 0 || k >= patternLength)
        return;

    const int last = lastPaintStep >= 0 ? lastPaintStep : k;
    const float v = velocityFromY ((float) position.y);
    // Fast moves skip columns between two events, so the whole range is filled: from step 3 to
    // step 7, all of 3 to 7 get the same velocity, the starting step included.
    for (int j = std::min (k, last); j <= std::max (k, last) && j < patternLength; ++j)
    {
        if (sliceMode && paintLane >= 0)
        {
            // In slice mode a stroke only adds steps: those already on keep their slice and
            // velocity.
            if (! isOn (j))
            {
                switchOn (j, EngineSizes::kFullVelocity);
                call (onSliceLaneStep, j, paintLane, true);
            }
            continue;
        }
        const bool wasOn = isOn (j);
        switchOn (j, v);
        if (! wasOn)
            call (onStepToggled, j + 1, true);
        call (onVelocityChanged, j + 1, v);
    }
    lastPaintStep = k;
    repaint();
}

void StepGrid::dragPressedOnStep (juce::Point<int> position)
{
    const int p = pressedStep;
    const float dy = (float) position.y - pressY;
    // Decided once per press. 10 px across and 4 down passes both sideways tests (10 > 8 and 10 >
    // 2 x 4); 10 across and 6 down fails the second and becomes a velocity drag, as 6 > 4.
    if (! erasing && ! velocityDragging)
    {
        const float dx = std::abs ((float) position.x - pressX);
        if (dx > kSidewaysErase && dx > 2.0f * std::abs (dy))
        {
            if (sliceMode)
            {
                // Sideways in slice mode moves the step, or the selection it belongs to.
                moving = true;
                // Off steps in the selection are left out of the move. A step outside the
                // selection moves alone and leaves the selection as it is.
                moveMask = isSelected (p) ? (selection.mask & activeMask) : (1u << p);
                // Here the flag only closes the decision above. The move is tested before the
                // velocity drag below, so no velocity changes.
                velocityDragging = true;
            }
            else
            {
                erasing = true;
                lastPaintStep = p;
                switchOff (p);
                call (onStepToggled, p + 1, false);
                repaint();
            }
        }
        else if (std::abs (dy) > kVerticalDrag)
        {
            velocityDragging = true;
        }
    }

    if (moving)
    {
        // Only the offset is tracked during the drag; the steps stay put until the release reports
        // the move.
        const int delta = moveDeltaAt ((float) position.x);
        if (delta != moveDelta)
        {
            moveDelta = delta;
            repaint();
        }
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    else if (erasing)
    {
        const int k = stepAtX ((float) position.x);
        if (k < 0 || k >= patternLength)
            return;
        // Covers the columns skipped between events. The on test keeps a step from being reported
        // twice when the pointer goes back over it.
        for (int j = std::min (k, lastPaintStep); j <= std::max (k, lastPaintStep); ++j)
            if (isOn (j))
            {
                switchOff (j);
                call (onStepToggled, j + 1, false);
            }
        lastPaintStep = k;
        repaint();
    }
    else if (velocityDragging)
    {
        dragVelocity (p, position);
    }
}

void StepGrid::dragVelocity (int p, juce::Point<int> position)
{
    const int k = stepAtX ((float) position.x);
    const bool multi = isSelected (p) && juce::countNumberOfBits (selection.mask) >= 2;
    // Once hit painting has begun it lasts until the release, even when the pointer returns to the
    // pressed step.
    if (subPainting)
    {
        if (k >= 0)
            paintHits (k, position);
        return;
    }
    // In slice mode or with several steps selected, moving sideways never paints other steps. A
    // gap (k < 0) keeps changing the pressed hit.
    if (multi || sliceMode || k < 0 || k == p)
    {
        // Up raises the pressed hit, and with several steps selected every hit of the others too.
        const float dy = (float) position.y - pressY;
        // From a velocity of 60, 16 px up gives 60 + 25.4 = 85.4. The floor is 1, so a drag down
        // never reaches 0.
        const float v = juce::jlimit (1.0f, EngineSizes::kFullVelocity, pressVelocity - kVelocityPerPixel * dy);
        velocities[p][pressedSub] = v;
        call (onSubVelocityChanged, p, pressedSub, v);
        // The other steps take the same absolute value, not the same change, so differences
        // between them are lost. Off steps and steps past the pattern's end are left alone.
        if (multi)
            for (int b = 0; b < std::min (patternLength, (int) kSteps); ++b)
                if (b != p && isSelected (b) && isOn (b))
                    for (int hit = 0; hit < hitsOf (b); ++hit)
                    {
                        velocities[b][hit] = v;
                        call (onSubVelocityChanged, b, hit, v);
                    }
        repaint();
        return;
    }
    // Over another step: the velocity is painted across the hits between.
    subPainting = true;
    // The walk starts at the pressed hit with the velocity it has now, which becomes the start of
    // the ramp.
    lastSubStep = p;
    lastSub = pressedSub;
    lastSubVelocity = velocities[p][pressedSub];
    paintHits (k, position);
}

void StepGrid::paintHits (int k, juce::Point<int> position)
{
    // Callers pass a k of 0 or more. Past the pattern's end the last painted hit stays the start,
    // so the stroke resumes from there when the pointer comes back.
    if (k >= patternLength)
        return;
    const float v = velocityFromY ((float) position.y);
    const int h = subAtX (k, (float) position.x);
    // Hits are ordered by step first, then by hit within the step.
    const bool forward = k > lastSubStep || (k == lastSubStep && h >= lastSub);

    // The hits passed on the way from the last painted hit to this one, the start excluded.
    int walkStep[kMaxWalk], walkHit[kMaxWalk];
    // With two hits on step 4 and one on step 5, going from the first hit of 4 to step 5 stores
    // (4, 1) and (5, 0): the target is included. Going backwards, a step is entered at its last
    // hit.
    int n = 0;
    int s = lastSubStep, i = lastSub;
    while (n < kMaxWalk && ! (s == k && i == h))
    {
        if (forward)
        {
            if (i + 1 < hitsOf (s))
                ++i;
            else if (s < kSteps - 1)
                i = 0, ++s;
            else
                break;
        }
        else
        {
            if (i > 0)
                --i;
            else if (s > 0)
                --s, i = hitsOf (s) - 1;
            else
                break;
        }
        walkStep[n] = s;
        walkHit[n] = i;
        ++n;
    }

    // The pointer is still on the last painted hit: there is no way to ramp over, so the hit just
    // follows its height.
    if (n == 0)
    {
        if (isOn (k))
        {
            velocities[k][h] = v;
            call (onSubVelocityChanged, k, h, v);
        }
    }
    for (int m = 1; m <= n; ++m)
    {
        const int step = walkStep[m - 1], hit = walkHit[m - 1];
        // Skipped hits still count in n, so the ramp keeps its slope across off steps.
        if (step >= patternLength || ! isOn (step))
            continue;
        // From 100 to 40 over three hits this gives 80, 60 and 40: the last hit gets exactly the
        // pointer's velocity.
        const float value = lastSubVelocity + (v - lastSubVelocity) * (float) m / (float) n;
        velocities[step][hit] = value;
        call (onSubVelocityChanged, step, hit, value);
    }
    lastSubStep = k;
    lastSub = h;
    lastSubVelocity = v;
    repaint();
}

//==============================================================================
void StepGrid::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    dwell = 0.0f;
    const auto p = e.getPosition();

    if (pitchDragStep >= 0)
    {
        // The drag has already reported every note, so the release only ends the gesture.
        pitchDragStep = -1;
        repaint();
    }
    else if (panDragging)
    {
        panDragging = false;
    }
    else if (headerPressStep >= 0)
    {
        releaseHeader ((float) p.x, e.mods);
    }
    else if (gateDragStep >= 0)
    {
        gateDragStep = pressedStep = -1;
        velocityDragging = false;
        updateCursor (p);
        repaint();
    }
    else if (lengthHandleDrag)
    {
        lengthHandleDrag = false;
        updateCursor (p);
    }
    else if (painting || erasing)
    {
        painting = erasing = false;
        paintLane = lastPaintStep = pressedStep = -1;
        velocityDragging = false;
    }
    else if (moving)
    {
        // Copied out first, so the callback runs with the gesture already cleared and a handler
        // that changes the grid meets no half-finished move.
        const auto mask = moveMask;
        const int delta = moveDelta;
        moving = false;
        moveMask = 0;
        moveDelta = 0;
        pressedStep = -1;
        velocityDragging = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        // A move that ends where it began reports nothing, and it does not count as a click
        // either.
        if (delta != 0)
            call (onSelectionDragged, (unsigned) mask, delta, e.mods.isAltDown());
        repaint();
    }
    else if (pressedStep >= 0 && ! velocityDragging)
    {
        // A click on an on step: in slice mode it selects the step, otherwise it switches the step off.
        const int step = pressedStep;
        if (sliceMode)
        {
            clickSelect (step, e.mods);
            // The click can also take the step out of the selection, so the slice is followed only
            // if the step is still selected.
            if (isSelected (step))
                call (onFollowSlice, step);
            pressedStep = -1;
        }
        else
        {
            switchOff (step);
            call (onStepToggled, step + 1, false);
            repaint();
        }
    }

    // Runs after every branch, so no pressed step or hit stroke carries over into the next press.
    pressedStep = -1;
    velocityDragging = false;
    subPainting = false;
    lastSubStep = -1;
}

void StepGrid::releaseHeader (float x, juce::ModifierKeys mods)
{
    // Taken and cleared before the callbacks, for the same reason as in the move release.
    const int from = headerPressStep;
    headerPressStep = -1;
    if (dropStep != -1 || dropSlice != -1)
    {
        dropStep = dropSlice = -1;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (headerDragging)
    {
        headerDragging = false;
        // The target comes from the release position, not from the preview. A drop on the source,
        // in a gap or past the pattern's end does nothing and does not fall back to a click.
        const int to = stepAtX (x);
        if (to >= 0 && to < patternLength && to != from)
            call (onStepDragged, from, to, mods.isAltDown());
        return;
    }
    // A click on the header: Shift was up at the press, so only Cmd or nothing counts.
    selectionClick (from, mods.withoutFlags (juce::ModifierKeys::shiftModifier));
}

//==============================================================================
void StepGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int step = noteKnobAt (e.getPosition());
    if (step < 0 || ! onStepPitchChanged)
        return;
    // A double-click removes the step's note; the knob shows the track's pitch again.
    onStepPitchChanged (step, NAN);
    // NaN is the mark for no note, in the array as in the callback; drags and the wheel then start
    // from defaultPitch again.
    pitches[step] = NAN;
    repaint();
}

void StepGrid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int step = noteKnobAt (e.getPosition());
    // Off the knobs, or with a purely horizontal turn, the event goes to the base class, which
    // passes it on to the parent, so a scrolling container still works.
    if (step < 0 || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    const float current = roundNote (std::isnan (pitches[step]) ? defaultPitch : pitches[step]);
    // One semitone per event, however large deltaY is. A step without a note starts from the
    // rounded track pitch: with 0.4, one turn up gives it note 1.
    const float turn = wheel.deltaY > 0.0f ? 1.0f : -1.0f;
    const float note = juce::jlimit ((float) -kMaxNote, (float) kMaxNote, current + turn);
    pitches[step] = note;
    call (onStepPitchChanged, step, note);
    repaint();
}
