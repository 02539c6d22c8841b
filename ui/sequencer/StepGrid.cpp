/*
 * Converts steps into rectangles and pointer positions back into steps, ratchet hits, lanes,
 * lengths, pans and velocities, and keeps the selection. The layout all rests on cellWidth,
 * stepLeft and cellHeight, so a change there moves drawing and hit tests together, except where a
 * hit test carries its own numbers. The setters store values and repaint only on a real change.
 * Clicks go through clickSelect, which changes the selection and then announces it once. Steps are
 * bits in 32-bit masks, so a step index must be at least 0 and below 32.
 */
#include "ui/sequencer/StepGrid.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "processor/EngineSizes.h"

// The grid's geometry, its setters and its hit tests. Everything is computed from the current size and fields on
// every use, so a resized or re-scaled grid needs no layout pass.

namespace
{
// Horizontal: a 12 px margin on the left, 12 + 62 px on the right for the dice words, 2 px between cells.
constexpr float kLeftMargin = 12.0f, kSideMargins = 24.0f + 62.0f, kCellGap = 2.0f;
// Vertical: the cells start at 33 and leave 11 px below for the length handle; the note lane takes 22 px.
constexpr float kCellTop = 33.0f, kCellsInset = 44.0f, kNoteLane = 22.0f;
constexpr float kHeaderTop = 21.0f, kHeaderHeight = 6.0f;
constexpr float kLaneGap = 2.0f;
constexpr float kLargestKnob = 13.0f, kKnobBottom = 10.0f, kKnobHitMargin = 2.0f;
constexpr float kLengthHandleReach = 14.0f, kLengthHandleZone = 10.0f;
constexpr float kGateHandleWidth = 3.0f, kGateHandleTallest = 12.0f;
constexpr float kTipHeight = 16.0f, kTipPadding = 16.0f, kTipClearance = 8.0f;
constexpr float kNoteLaneTakesGestures = 0.5f;

// Stores the value and tells whether it differed, which lets the setters skip needless repaints.
template <typename T>
bool assign (T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool copyAll (int (&field)[StepGrid::kSteps], const int* values)
{
    bool changed = false;
    // The |= evaluates assign every time. A short-circuiting || would stop copying after the first
    // difference.
    for (int i = 0; i < StepGrid::kSteps; ++i)
        changed |= assign (field[i], values[i]);
    return changed;
}
} // namespace

StepGrid::StepGrid()
{
    // A negative number means no slice, which clickSelect tests for. NAN equals nothing, itself
    // included, so an unset pitch has to be found with isnan and not with ==.
    std::fill (std::begin (sliceNumbers), std::end (sliceNumbers), -1);
    std::fill (std::begin (pitches), std::end (pitches), NAN);
}

StepGrid::~StepGrid() = default;

//==============================================================================
void StepGrid::setActiveMask (juce::uint32 mask)
{
    if (assign (activeMask, mask))
        repaint();
}

void StepGrid::setPatternLength (int length)
{
    if (assign (patternLength, length))
        repaint();
}

void StepGrid::setPlayStep (int step)
{
    if (step == playStep)
        return;
    const int left = playStep;
    playStep = step;
    // Only the column left and the column entered are redrawn. A step out of range, such as -1,
    // has no column and is skipped.
    for (int s : { left, step })
        if (s >= 0 && s < kSteps)
            repaint (playColumn (s));
}

// The area to redraw for one step: full height, from its own cell to the end of the last step its
// gate covers, widened by the reach on both sides and cut to the component.
juce::Rectangle<int> StepGrid::playColumn (int step) const
{
    // A nudged step's bars shift by up to 7 px, and their rounded ends antialias a pixel further.
    constexpr float kReach = 9.0f;
    const float left = stepLeft (step) - kReach;
    const float right = juce::jmax (stepLeft (step) + cellWidth(), stepLeft (lastCoveredStep (step)) + cellWidth()) +
                        kReach;
    return juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight())
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

void StepGrid::setVelocities (const float* values)
{
    bool changed = false;
    // The input is one flat array, all hits of step 0 first: value number kHits is the first hit
    // of step 1.
    for (int i = 0; i < kSteps * kHits; ++i)
        changed |= assign (velocities[i / kHits][i % kHits], values[i]);
    if (changed)
        repaint();
}

void StepGrid::setRatchets (const int* values)
{
    if (copyAll (ratchets, values))
        repaint();
}

void StepGrid::setGateLengths (const int* values)
{
    if (copyAll (gateLengths, values))
        repaint();
}

void StepGrid::setSliceNumbers (const int* values)
{
    if (copyAll (sliceNumbers, values))
        repaint();
}

//==============================================================================
float StepGrid::cellWidth() const { return ((float) getWidth() - kSideMargins) / (float) kSteps; }

// The pitch is a cell plus its gap: cells 10 px wide start at 12, 24 and 36.
float StepGrid::stepLeft (int step) const { return kLeftMargin + (float) step * (cellWidth() + kCellGap); }

float StepGrid::cellHeight() const
{
    // pitchLaneOpen scales the note lane's share, so the cells shrink as it opens. At a height of
    // 150 they are 106 tall when it is 0, 95 at 0.5 and 84 at 1.
    return std::max (0.0f, (float) getHeight() - kCellsInset - kNoteLane * pitchLaneOpen);
}

// The 2 is a fixed number of gaps between rows, so it has to be adapted if kLanes changes.
float StepGrid::laneRowHeight() const { return (cellHeight() - 2.0f * kLaneGap) / (float) kLanes; }

// Lane 0 is the bottom row. With the cells ending at 97 and rows of 20, lane 0 starts at 77 and
// lane 1 at 97 - 40 - 2 = 55.
float StepGrid::laneRowTop (int lane) const
{
    return kCellTop + cellHeight() - (float) (lane + 1) * laneRowHeight() - kLaneGap * (float) lane;
}

juce::Rectangle<float> StepGrid::cellRect (int step) const
{
    return { stepLeft (step) + 2.0f, kCellTop, std::max (cellWidth() - 4.0f, 0.0f), cellHeight() };
}

juce::Rectangle<float> StepGrid::headerRect (int step) const
{
    return { stepLeft (step) + 2.0f, kHeaderTop, cellWidth() - 4.0f, kHeaderHeight };
}

float StepGrid::noteKnobSize() const { return std::min (cellWidth(), kLargestKnob); }

juce::Point<float> StepGrid::noteKnobCentre (int step) const
{
    const float s = noteKnobSize();
    return { stepLeft (step) + cellWidth() / 2.0f, (float) getHeight() - kKnobBottom - s / 2.0f };
}

juce::Rectangle<float> StepGrid::lengthHandleRect() const
{
    // Centred on the right edge of the pattern's last step. onLengthHandle accepts a larger area
    // around the same edge.
    return { stepLeft (patternLength - 1) + cellWidth() - 10.0f, (float) getHeight() - 6.0f, 20.0f, 4.0f };
}

// Counts the steps from this one to the next step that is on: step 4 followed by step 7 has room
// for 3. If no later step is on, the pattern's end is the limit. The result is at least 1, also
// for a step past that end.
int StepGrid::gateRoom (int step) const
{
    int next = patternLength;
    for (int s = step + 1; s < kSteps; ++s)
        if (isOn (s))
        {
            next = s;
            break;
        }
    return std::max (next - step, 1);
}

// A stored gate of 0 counts as 1, and a long one stops at the next step: 8 with room for 3 gives
// 3. The stored value is not changed.
int StepGrid::effectiveGate (int step) const { return std::min (gateRoom (step), std::max (gateLengths[step], 1)); }

// Negative slices are looked up as slice 0, and a slice beyond the table gets lane 1.
int StepGrid::laneOfSlice (int slice) const
{
    const auto index = (size_t) std::max (slice, 0);
    return index < sliceLanes.size() ? sliceLanes[index] : 1;
}

juce::Rectangle<float> StepGrid::gateHandleRect (int step) const
{
    const float top = sliceMode ? laneRowTop (stepLane (step)) : kCellTop;
    const float height = sliceMode ? laneRowHeight() : cellHeight();
    const float hs = std::min (height - 4.0f, kGateHandleTallest);
    return { stepLeft (lastCoveredStep (step)) + cellWidth() - 3.5f, top + height / 2.0f - hs / 2.0f, kGateHandleWidth,
             hs };
}

// Centres the card over the step, then keeps it inside the limits. With a limit of 400 and a card
// 60 wide, x is at most 400 - 8 - 60 = 332. A negative tipLimitX means the limit is derived from
// the last cell.
juce::Rectangle<float> StepGrid::tipCardRect (int step, float textWidth) const
{
    const float w = std::ceil (textWidth) + kTipPadding;
    const float centred = std::round (stepLeft (step) + cellWidth() / 2.0f - w / 2.0f);
    const float limit = tipLimitX >= 0.0f ? tipLimitX : stepLeft (kSteps - 1) + cellWidth() - 16.0f;
    const float x = centred < kLeftMargin ? kLeftMargin : std::min (centred, limit - kTipClearance - w);
    return { x, 0.0f, w, kTipHeight };
}

//==============================================================================
int StepGrid::stepAtPoint (juce::Point<int> position) const
{
    const float y = (float) position.y;
    // Together with the top at 31 this reaches 2 px above and 2 px below the cells.
    const float bottom = 31.0f + std::max (0.0f, (float) getHeight() - 40.0f - kNoteLane * pitchLaneOpen);
    if (y < 31.0f || y >= bottom)
        return -1;
    const float x = (float) position.x, e = cellWidth();
    for (int i = 0; i < kSteps; ++i)
        if (x >= stepLeft (i) - 1.0f && x < stepLeft (i) + e + 1.0f)
            return i;
    return -1;
}

int StepGrid::stepAtX (float x) const
{
    const float e = cellWidth();
    for (int i = 0; i < kSteps; ++i)
        if (x >= stepLeft (i) && x < stepLeft (i) + e)
            return i;
    return -1;
}

// The drawn cell is inset by 2 px per side and shared equally by the hits. For a cell width of 28
// and 3 hits each is 8 wide, so 13 px from the step's left gives (13 - 2) / 8, hit 1. The clamp
// assigns the inset edges to the first and last hit.
int StepGrid::subAtX (int step, float x) const
{
    if (ratchets[step] < 2)
        return 0;
    const int n = std::min (ratchets[step], kHits);
    const float width = (cellWidth() - 4.0f) / (float) n;
    const int index = (int) ((x - stepLeft (step) - 2.0f) / width);
    return juce::jlimit (0, n - 1, index);
}

// Looks only at left edges, from the right, so a gap belongs to the step before it and a point
// beyond the row still gives a length. The result is 1 to kSteps.
int StepGrid::lengthFromX (float x) const
{
    for (int i = kSteps - 1; i > 0; --i)
        if (x >= stepLeft (i))
            return i + 1;
    return 1;
}

int StepGrid::moveDeltaAt (float x) const
{
    const int k = lengthFromX (x) - 1;
    // findHighestSetBit needs a non-zero argument.
    if (moveMask == 0)
        return 0;
    // Masking with the two's complement leaves only the lowest set bit, so lo is the first moved
    // step.
    const int lo = juce::findHighestSetBit (moveMask & (~moveMask + 1u));
    const int hi = juce::findHighestSetBit (moveMask);
    // Keeps the whole group within the pattern. With steps 2 and 5 pressed at 2, a length of 16
    // and the pointer on step 14, the wanted 12 is cut to 15 - 5 = 10; to the left it stops at -2.
    // The left limit is applied last, so no step falls below 0.
    return std::max (std::min (k - pressedStep, patternLength - 1 - hi), -lo);
}

int StepGrid::noteKnobAt (juce::Point<int> position) const
{
    if (pitchLaneOpen < kNoteLaneTakesGestures)
        return -1;
    const float s = noteKnobSize(), side = s + 2.0f * kKnobHitMargin;
    // The 12 is kKnobBottom plus the hit margin, which puts the square evenly around the drawn
    // knob; it must follow both constants.
    const float top = (float) getHeight() - 12.0f - s;
    const auto p = position.toFloat();
    for (int i = 0; i < kSteps; ++i)
    {
        const float left = stepLeft (i) + cellWidth() / 2.0f - s / 2.0f - kKnobHitMargin;
        if (juce::Rectangle<float> (left, top, side, side).contains (p))
            return i;
    }
    return -1;
}

bool StepGrid::onLengthHandle (juce::Point<int> position) const
{
    const float handleX = stepLeft (patternLength - 1) + cellWidth();
    const int h = getHeight();
    return std::abs ((float) position.x - handleX) < kLengthHandleReach && position.y >= h - (int) kLengthHandleZone &&
           position.y <= h;
}

// The centre of the cells is 0, up is positive, and both ends are reached 1 px inside the cells.
// At a height of 150 with the note lane closed, y = 34 gives 1, 86 gives 0 and 138 gives -1.
float StepGrid::panFromY (float y) const
{
    const float hh = ((float) getHeight() - 42.0f - kNoteLane * pitchLaneOpen) / 2.0f;
    return juce::jlimit (-1.0f, 1.0f, (hh + 32.0f - y) / (hh - 2.0f));
}

float StepGrid::velocityFromY (float y) const
{
    const float z = cellHeight();
    // Avoids dividing by zero when the grid is too low to have cells.
    if (z <= 0.0f)
        return EngineSizes::kFullVelocity;
    // The lower bound is 1, so dragging to the bottom never yields velocity 0.
    return juce::jlimit (1.0f, EngineSizes::kFullVelocity, (kCellTop + z - y) / z * EngineSizes::kFullVelocity);
}

int StepGrid::laneFromY (float y) const
{
    // The inverse of laneRowTop. The gap above a row counts as that row: with the cells ending at
    // 97 and rows of 20, y = 76 gives 21 / 22, lane 0.
    return juce::jlimit (0, kLanes - 1, (int) ((kCellTop + cellHeight() - y) / (laneRowHeight() + kLaneGap)));
}

void StepGrid::updateCursor (juce::Point<int> position)
{
    lengthHandleHover = onLengthHandle (position);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

//==============================================================================
void StepGrid::clickSelect (int step, juce::ModifierKeys mods)
{
    // In slice mode a range keeps the on steps of the clicked step's lane, when that lane is known.
    const bool laneKnown = sliceMode && sliceNumbers[step] >= 0 && (size_t) sliceNumbers[step] < sliceLanes.size();
    // Without a known lane, a Shift click falls through to selectionClick, which takes the plain
    // range.
    if (mods.isShiftDown() && laneKnown)
    {
        selectRange (step, stepLane (step));
        announceSelection();
        return;
    }
    selectionClick (step, mods);
}

// Replaces the mask with the steps between the anchor and the clicked step; a lane of -1 takes
// them all. The anchor is not moved, so further Shift clicks stretch from the same place: with
// anchor 3, a click on 6 selects 3 to 6 and then one on 1 selects 1 to 3. The caller must announce
// the change.
void StepGrid::selectRange (int step, int lane)
{
    const int anchor = selection.anchorStep >= 0 ? selection.anchorStep : step;
    juce::uint32 mask = 0;
    // The clicked step is always taken, even when it is off.
    for (int s = std::min (step, anchor); s <= std::max (step, anchor); ++s)
        if (lane < 0 || s == step || (isOn (s) && stepLane (s) == lane))
            mask |= 1u << s;
    selection.mask = mask;
    selection.primaryStep = step;
}

void StepGrid::selectionClick (int step, juce::ModifierKeys mods)
{
    const juce::uint32 bit = 1u << step;
    if (mods.isShiftDown())
    {
        selectRange (step, -1);
    }
    else if (mods.isCommandDown())
    {
        // Read before the toggle, since afterwards the mask no longer shows that this was the last
        // selected step.
        const bool wasOnlyOne = selection.mask == bit;
        selection.mask ^= bit;
        if ((selection.mask & bit) != 0)
            selection.primaryStep = selection.anchorStep = step;
        else if (wasOnlyOne)
            selection.primaryStep = -1;
    }
    else if (selection.mask == bit)
    {
        selection = {};
    }
    else
    {
        selection.mask = bit;
        selection.primaryStep = selection.anchorStep = step;
    }
    announceSelection();
}

void StepGrid::announceSelection()
{
    // Done before the callback, so that an empty selection is never reported with a primary step.
    if (selection.mask == 0)
        selection.primaryStep = -1;
    call (onSelectionChanged, (unsigned) selection.mask, selection.primaryStep);
    repaint();
}

// Gives all hits of the step the same velocity, including those beyond its current ratchet count.
// It neither repaints nor calls back, which is left to the caller.
void StepGrid::switchOn (int step, float velocity)
{
    activeMask |= 1u << step;
    for (auto& v : velocities[step])
        v = velocity;
}

// Clears only the bit; velocities, gate and ratchets keep their values.
void StepGrid::switchOff (int step) { activeMask &= ~(1u << step); }
