#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The 32-step grid of the selected track. It holds a copy of the track's steps that the editor pushes in, and
// turns gestures into its callbacks; it never talks to the processor. A gesture changes the copy at once, so the
// grid shows an edit before the editor's next poll confirms it. Steps are 0-based except in onStepToggled and
// onVelocityChanged, which number them from 1.
//
// From top to bottom, in the grid's own pixels: the nudge strip (y 0..15: nudge arrows, tip cards, the note
// readout), the selection row (y 16..31, one header bar per step), the cells (from y 33, height cellHeight()),
// the note lane (the bottom 22 px, opening with pitchLaneOpen) and the pattern-length handle at the bottom edge.
//
// Definitions: StepGrid.cpp (geometry, setters, hit tests), StepGridPaint.cpp (paint), StepGridGestures.cpp
// (mouse handling).
class StepGrid : public juce::Component
{
public:
    static constexpr int kSteps = 32, kHits = 3, kLanes = 3;
    static constexpr int kMaxNote = 24; // a step's note lies within two octaves either way

    StepGrid();
    ~StepGrid() override;

    //==============================================================================
    // The track's steps, pushed in by the editor
    juce::uint32 activeMask = 0;
    float velocities[kSteps][kHits] = {}; // 1..127 per ratchet hit
    int ratchets[kSteps] = {};            // drawn clamped to 1..3
    int gateLengths[kSteps] = {};         // in steps
    int playStep = -1;                    // -1 while stopped
    int patternLength = kSteps;           // 1..32
    juce::uint32 lockMask = 0;            // steps that carry automation
    float nudgeMs[kSteps] = {};           // 0 = not nudged
    int sliceNumbers[kSteps];             // 0-based, -1 none
    bool sliceMode = false;
    std::vector<int> sliceLanes;       // lane 0..2 of each slice; a slice without an entry counts as lane 1
    float pans[kSteps] = {};           // -1..1
    bool panLane = false;              // the pan lane is shown instead of the step bars
    float pitches[kSteps];             // semitones, NaN = the step has no note
    float defaultPitch = 0.0f;         // the track's pitch, shown where a step has no note
    float pitchLaneOpen = 0.0f;        // eased note-lane state: takes gestures from 0.5, draws from 0.02
    int dropStep = -1, dropSlice = -1; // drop preview: target step, and the slice dropped (-1 = the step's own)
    float tipLimitX = -1.0f;           // left edge of the dice words over the grid's top right, -1 none

    struct Selection
    {
        juce::uint32 mask = 0;
        int primaryStep = -1; // the focused step
        int anchorStep = -1;  // origin of shift ranges
    };
    Selection selection;

    // Animation amounts, advanced by the editor once per frame and only read here
    float headerHoverAmount[kSteps] = {};
    float lengthHandleAmount = 0.0f;
    float dwell = 0.0f; // seconds since the pointer last moved 3 px or more
    int selectHintStep = -1;
    float selectHintAmount = 0.0f;
    int nudgeHintStep = -1;
    float nudgeHintAmount = 0.0f;
    int gateHintStep = -1;
    float gateHintAmount = 0.0f;
    float gateHintAge = 0.0f; // seconds

    //==============================================================================
    // Gesture state: one gesture runs at a time, from press to release
    int headerHover = -1, cellHover = -1;
    int laneHover = -1;  // slice lane under the pointer in slice mode
    int pitchHover = -1; // note knob under the pointer
    bool lengthHandleHover = false, lengthHandleDrag = false;
    juce::Point<int> lastMove { -100, -100 };
    bool pressed = false;
    int headerPressStep = -1;
    float headerPressX = 0.0f;
    bool headerDragging = false;
    int pitchDragStep = -1;
    float pitchDragStartY = 0.0f, pitchDragStartValue = 0.0f;
    bool panDragging = false;
    int gateDragStep = -1;
    int pressedStep = -1;
    bool pressedWasOn = false;
    int pressedSub = 0;
    float pressX = 0.0f, pressY = 0.0f, pressVelocity = 0.0f;
    bool painting = false, paintMoved = false;
    juce::Point<int> paintStart;
    int paintLane = -1;
    bool erasing = false;
    int lastPaintStep = -1;
    bool velocityDragging = false;
    bool subPainting = false;
    int lastSubStep = -1, lastSub = 0;
    float lastSubVelocity = 0.0f;
    bool moving = false;
    juce::uint32 moveMask = 0;
    int moveDelta = 0;

    //==============================================================================
    // Setters: each copies into the grid and repaints only when a value changed.
    void setActiveMask (juce::uint32 mask);
    void setPatternLength (int length);
    // Moves the play-head: repaints only the columns of the step it leaves and the step it reaches.
    void setPlayStep (int step);
    // Everything a step's play-head light touches: its header, its cell, its bars nudged either way and a gated
    // step's bars over the cells of its gate, from the nudge strip down to the note lane.
    juce::Rectangle<int> playColumn (int step) const;
    void setVelocities (const float* values); // 96 values, step x 3 + hit; a NaN always counts as changed
    void setRatchets (const int* values);     // 32 values each
    void setGateLengths (const int* values);
    void setSliceNumbers (const int* values);

    //==============================================================================
    // Geometry, from the current size and fields (W x H the grid's size)
    float cellWidth() const;           // E = (W - 24 - 62) / 32
    float stepLeft (int step) const;   // x_i = 12 + i x (E + 2)
    float cellHeight() const;          // Z = max(0, H - 44 - 22 x pitchLaneOpen)
    float laneRowHeight() const;       // R = (Z - 4) / 3
    float laneRowTop (int lane) const; // lane 0 at the bottom of the cell, lane 2 at the top
    juce::Rectangle<float> cellRect (int step) const;
    juce::Rectangle<float> headerRect (int step) const;
    float noteKnobSize() const;
    juce::Point<float> noteKnobCentre (int step) const;
    juce::Rectangle<float> lengthHandleRect() const;
    // The steps from a step to the next on step or the pattern's end, at least 1.
    int gateRoom (int step) const;
    // The gate a step sounds: its gate length cut to its room, at least 1.
    int effectiveGate (int step) const;
    int lastCoveredStep (int step) const { return step + effectiveGate (step) - 1; }
    bool isGated (int step) const { return effectiveGate (step) >= 2; }
    // The lane of a slice: its entry in sliceLanes (a negative slice counts as slice 0), lane 1 when missing.
    int laneOfSlice (int slice) const;
    int stepLane (int step) const { return laneOfSlice (sliceNumbers[step]); }
    juce::Rectangle<float> gateHandleRect (int step) const;
    // Where a tip card of this text width sits for a step: centred on it, kept inside the grid's left margin
    // and clear of the dice words (or of the last step).
    juce::Rectangle<float> tipCardRect (int step, float textWidth) const;

    //==============================================================================
    // Hit tests
    int stepAtPoint (juce::Point<int> position) const; // cell columns tile the row; -1 above or below the cells
    int stepAtX (float x) const;                       // cell spans only: the 2 px gaps hit nothing
    int subAtX (int step, float x) const;              // the ratchet hit under x
    int lengthFromX (float x) const;
    int moveDeltaAt (float x) const;
    int noteKnobAt (juce::Point<int> position) const; // -1 none, or the lane is not open enough to take gestures
    bool onLengthHandle (juce::Point<int> position) const;
    float panFromY (float y) const;
    float velocityFromY (float y) const;
    int laneFromY (float y) const;
    void updateCursor (juce::Point<int> position);
    // The selection click of a cell in slice mode.
    void clickSelect (int step, juce::ModifierKeys mods);

    bool isOn (int step) const { return ((activeMask >> step) & 1u) != 0; }
    bool isSelected (int step) const { return ((selection.mask >> step) & 1u) != 0; }
    int hitsOf (int step) const { return juce::jlimit (1, kHits, ratchets[step]); }

    //==============================================================================
    // Callbacks, installed once by the editor; each is called only when set.
    std::function<void (int step, bool on)> onStepToggled;            // step from 1
    std::function<void (int step, float velocity)> onVelocityChanged; // step from 1
    std::function<void (int step, int sub, float velocity)> onSubVelocityChanged;
    std::function<void (int step)> onRatchetCycled;
    std::function<void (int step, int length)> onGateLengthChanged;
    std::function<void (int length)> onLengthChanged;
    std::function<void (unsigned mask, int primary)> onSelectionChanged;
    std::function<void (int primary, float delta)> onNudge;
    std::function<void (int primary)> onNudgeReset;
    std::function<void (int step, float pan)> onStepPanChanged;
    std::function<void()> onClickAway;
    std::function<void (int step, float semitones)> onStepPitchChanged;
    // copy: Alt was held at the drop, so the source stays.
    std::function<void (int from, int to, bool copy)> onStepDragged;
    std::function<void (int step, int lane, bool painting)> onSliceLaneStep;
    std::function<void (unsigned mask, int delta, bool copy)> onSelectionDragged;
    std::function<void (int step)> onFollowSlice;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    template <typename Callback, typename... Args>
    static void call (const Callback& callback, Args... args)
    {
        if (callback)
            callback (args...);
    }

    // Press rules, one per region (StepGridGestures.cpp); each returns once it took the press.
    void pressNoteKnob (int step, float y);
    void pressPanLane (juce::Point<int> position);
    void pressNudgeStrip (juce::Point<int> position, juce::ModifierKeys mods);
    void pressSelectionRow (juce::Point<int> position, juce::ModifierKeys mods);
    void pressCells (juce::Point<int> position, juce::ModifierKeys mods);
    void pressTarget (int step, juce::Point<int> position);
    void cycleRatchet (int step);
    // Drag rules
    void dragHeader (float x);
    void dragGate (float x);
    void dragPaint (juce::Point<int> position);
    void dragPressedOnStep (juce::Point<int> position);
    void dragVelocity (int step, juce::Point<int> position);
    void paintHits (int step, juce::Point<int> position);
    // Release rules
    void releaseHeader (float x, juce::ModifierKeys mods);
    // A selection click on a step with Shift, Cmd or neither, then the callback.
    void selectionClick (int step, juce::ModifierKeys mods);
    // The selection becomes every step from the anchor (or the step) to the step; with a lane of 0 or more only
    // the on steps of that lane and the step itself. The step becomes the focus; the anchor stays.
    void selectRange (int step, int lane);
    void announceSelection();

    void switchOn (int step, float velocity);
    void switchOff (int step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGrid)
};
