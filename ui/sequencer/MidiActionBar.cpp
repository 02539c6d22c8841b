/*
 * Sorts each press on the bar into one gesture and reports it through the callbacks. mouseDown
 * finds the action with actionAt and sets one flag or pressedAction; mouseDrag and mouseUp branch
 * on that, and mouseUp clears it. Drag gestures send amounts as the pointer moves, while clicks
 * are decided only on release. clearArmed and panLaneShown outlive a gesture, and a later press
 * elsewhere on the bar ends them.
 */
#include "ui/sequencer/MidiActionBar.h"
#include <cmath>

// The bar's geometry and gestures. Hit zones are integer ranges of the event position; the icons' boxes are laid
// out from their inks' widths and do not quite match the zones.

const char* const MidiActionBar::kLabels[kNumActions] = { "CLEAR PATTERN", "TOGGLE FILL", "RANDOMIZE VELOCITY",
                                                          "SCALE VELOCITY", "PAN" };
const int MidiActionBar::kSlotOf[kNumActions] = { 4, 0, 1, 2, 3 };
const float MidiActionBar::kInkW[kNumActions] = { 31.0f, 31.0f, 26.0f, 45.0f, 31.0f };
// The zones must not overlap, because actionAt returns the first match in action order. Sorted by
// x they cover 309 to 358, 363 to 412, 414 to 463, 473 to 522 and 533 to 582.
const int MidiActionBar::kHitLeft[kNumActions] = { 533, 309, 363, 414, 473 };

namespace
{
constexpr float kFirstInkX = 318.5f, kInkGap = 22.75f, kIconBox = 50.0f;
} // namespace

MidiActionBar::~MidiActionBar() = default;

int MidiActionBar::actionAt (juce::Point<int> p)
{
    // Both y limits belong to the zone, which makes 50 rows, whereas the right end of an x range
    // does not.
    if (p.y < kHitTop || p.y > kHitBottom)
        return -1;
    for (int a = 0; a < kNumActions; ++a)
        if (p.x >= kHitLeft[a] && p.x < kHitLeft[a] + kHitWidth)
            return a;
    return -1;
}

// Adds up the ink widths and gaps of the slots to the left, then half of its own. SCALE VELOCITY
// is in slot 2: 318.5 + 2 * (31 + 22.75) + 13 = 439. An action out of range is clamped to the
// nearest valid one.
float MidiActionBar::iconCentreX (int action)
{
    const int slot = kSlotOf[juce::jlimit (0, kNumActions - 1, action)];
    float x = kFirstInkX;
    for (int j = 0; j < slot; ++j)
        x += kInkW[j] + kInkGap;
    return x + kInkW[slot] * 0.5f;
}

juce::Rectangle<float> MidiActionBar::iconBounds (int action) const
{
    return { iconCentreX (action) - kIconBox * 0.5f, (float) kHitTop, kIconBox, kIconBox };
}

//==============================================================================
void MidiActionBar::mouseMove (const juce::MouseEvent& e)
{
    const int a = actionAt (e.getPosition());
    if (a != hoverAction)
    {
        hoverAction = a;
        repaint();
    }
}

void MidiActionBar::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void MidiActionBar::mouseExit (const juce::MouseEvent&)
{
    if (hoverAction != -1)
    {
        hoverAction = -1;
        repaint();
    }
}

void MidiActionBar::closePanLane()
{
    // The flags are cleared before the callback, so a handler that reads them already sees the
    // lane closed.
    panLaneShown = panPressed = panDragged = false;
    if (onPanLaneShown)
        onPanLaneShown (false);
    repaint();
}

void MidiActionBar::mouseDown (const juce::MouseEvent& e)
{
    const int a = actionAt (e.getPosition());
    // A press anywhere else, the empty bar included, withdraws the pending question, so the
    // confirming click must come with no other press in between.
    if (a != clearPattern && clearArmed)
    {
        clearArmed = false;
        repaint();
    }

    // PAN returns before closePanLane is reached. Otherwise a click on an open lane would close it
    // here and mouseUp would toggle it open again.
    if (a == pan)
    {
        panPressed = true;
        panDragged = false;
        panPressY = (float) e.getPosition().y;
        panAmount = 0.0f;
        // Sent on every press of PAN, before it is known whether a click or a drag follows.
        if (onRandomPanStart)
            onRandomPanStart();
        repaint();
        return;
    }
    if (panLaneShown || panDragged)
        closePanLane();

    if (a < 0)
    {
        if (onClickAway)
            onClickAway();
        return;
    }
    if (a == scaleVelocity)
    {
        scaleDragging = true;
        scalePressPoint = e.getPosition().toFloat();
        scaleAmounts[0] = scaleAmounts[1] = 0.0f;
        if (onScaleVelocityStart)
            onScaleVelocityStart();
        repaint();
    }
    else if (a == randomVelocity)
    {
        velocityDragging = true;
        velocityPressY = (float) e.getPosition().y;
        velocityStartAmount = velocityAmount;
        if (onRandomVelocityStart)
            onRandomVelocityStart();
        repaint();
    }
    else
    {
        // Only CLEAR PATTERN and TOGGLE FILL get here; they act in mouseUp.
        pressedAction = a;
        pressMoved = false;
    }
}

void MidiActionBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    if (velocityDragging)
    {
        // Y grows downwards, so the negative span makes an upward drag raise the amount. From 0.1,
        // a drag 40 units up gives 0.1 + 40 / 80 = 0.6.
        velocityAmount = juce::jlimit (0.0f, 1.0f, velocityStartAmount + (p.y - velocityPressY) / -kDragSpan);
        if (onRandomVelocityAmount)
            onRandomVelocityAmount (velocityAmount);
        repaint();
    }
    else if (scaleDragging)
    {
        const float dy = p.y - scalePressPoint.y, dx = p.x - scalePressPoint.x;
        const float sign = dx > 0.0f ? 1.0f : (dx < 0.0f ? -1.0f : 0.0f);
        scaleAmounts[0] = juce::jlimit (-1.0f, 1.0f, dy / -kDragSpan);
        // The dead zone is subtracted, not just skipped, so the tilt starts from 0 without a jump:
        // 46 units to the right give (46 - 6) / 80 = 0.5.
        scaleAmounts[1] = juce::jlimit (-1.0f, 1.0f,
                                        sign * std::max (std::abs (dx) - kScaleDeadZone, 0.0f) / kDragSpan);
        if (onScaleVelocity)
            onScaleVelocity (scaleAmounts[0], scaleAmounts[1]);
        repaint();
    }
    else if (panPressed)
    {
        const float d = p.y - panPressY;
        // Once crossed, the threshold stays crossed for this press, so returning to the start
        // point does not turn the drag back into a click.
        if (std::abs (d) > kPanDragThreshold)
            panDragged = true;
        if (panDragged)
        {
            if (! panLaneShown)
            {
                panLaneShown = true;
                if (onPanLaneShown)
                    onPanLaneShown (true);
            }
            // Measured from the press point; 40 units up give 0.5 and any downward drag gives 0.
            panAmount = juce::jlimit (0.0f, 1.0f, d / -kDragSpan);
            if (onRandomPanAmount)
                onRandomPanAmount (panAmount);
        }
        repaint();
    }
    else if (pressedAction >= 0)
    {
        if (std::abs (e.getPosition().y - juce::roundToInt (e.getMouseDownPosition().y)) >= kClickSlop)
            pressMoved = true;
    }
}

void MidiActionBar::mouseUp (const juce::MouseEvent&)
{
    if (velocityDragging)
    {
        velocityDragging = false;
        // The last amount is sent once more on release, even if the pointer never moved.
        if (onRandomVelocityAmount)
            onRandomVelocityAmount (velocityAmount);
    }
    else if (scaleDragging)
    {
        scaleDragging = false;
        if (onScaleVelocity)
            onScaleVelocity (scaleAmounts[0], scaleAmounts[1]);
        // The scale is relative, so it returns to rest after each gesture, but only once the
        // callback has had the final values.
        scaleAmounts[0] = scaleAmounts[1] = 0.0f;
    }
    else if (panPressed)
    {
        if (panDragged)
        {
            if (onRandomPanAmount)
                onRandomPanAmount (panAmount);
            // Only the meter is reset; the lane stays open after a drag and no callback reports
            // the 0.
            panAmount = 0.0f;
        }
        else
        {
            panLaneShown = ! panLaneShown;
            if (onPanLaneShown)
                onPanLaneShown (panLaneShown);
        }
        panPressed = panDragged = false;
    }
    else
    {
        if (pressedAction >= 0 && ! pressMoved)
        {
            if (pressedAction == clearPattern)
            {
                // The first click only arms, the second disarms and then clears. A press that
                // moved too far vertically does neither and leaves clearArmed as it was.
                if (clearArmed)
                {
                    clearArmed = false;
                    if (onClearPattern)
                        onClearPattern();
                }
                else
                {
                    clearArmed = true;
                }
            }
            else if (pressedAction == toggleFill && onToggleFill)
            {
                onToggleFill();
            }
        }
        pressedAction = -1;
        pressMoved = false;
    }
    repaint();
}
