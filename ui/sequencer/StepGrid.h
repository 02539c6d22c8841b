#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The 32-step grid of the selected track. It holds a copy of the track's steps that the editor pushes in, and
// turns gestures into its callbacks; it never talks to the processor. Steps are 0-based except in
// onStepToggled and onVelocityChanged, which number them from 1.
//
// Stand-in: the pushed-in copies (each setter repaints only on a change) and every callback with its final
// signature; the drawing and the gestures come with the grid.
class StepGrid : public juce::Component
{
public:
    static constexpr int kSteps = 32, kHits = 3;

    // The track's steps, pushed in by the editor
    juce::uint32 activeMask = 0;
    float velocities[kSteps][kHits] = {};
    int ratchets[kSteps] = {};
    int gateLengths[kSteps] = {};
    int playStep = -1;
    int patternLength = kSteps;
    juce::uint32 lockMask = 0;
    float nudgeMs[kSteps] = {};
    int sliceNumbers[kSteps];
    bool sliceMode = false;
    std::vector<int> sliceLanes;
    float pans[kSteps] = {};
    bool panLane = false;
    float pitches[kSteps];
    float defaultPitch = 0.0f;
    float pitchLaneOpen = 0.0f;
    int dropStep = -1, dropSlice = -1;
    float tipLimitX = -1.0f;

    struct Selection
    {
        juce::uint32 mask = 0;
        int primaryStep = -1;
        int anchorStep = -1;
    };
    Selection selection;

    StepGrid()
    {
        std::fill (std::begin (sliceNumbers), std::end (sliceNumbers), -1);
        std::fill (std::begin (pitches), std::end (pitches), NAN);
    }

    // Each copies into the grid and repaints only when a value changed.
    void setActiveMask (juce::uint32 mask) { store (activeMask, mask); }
    void setPatternLength (int length) { store (patternLength, length); }
    void setVelocities (const float* values)  // step x 3 + hit
    {
        bool changed = false;
        for (int i = 0; i < kSteps * kHits; ++i)
            changed |= assign (velocities[i / kHits][i % kHits], values[i]);
        if (changed)
            repaint();
    }
    void setRatchets (const int* values) { copyAll (ratchets, values); }
    void setGateLengths (const int* values) { copyAll (gateLengths, values); }
    void setSliceNumbers (const int* values) { copyAll (sliceNumbers, values); }

    // Callbacks, installed once by the editor
    std::function<void (int from, int to, bool copy)> onStepDragged;
    std::function<void (int step, bool on)> onStepToggled;
    std::function<void (int step, float velocity)> onVelocityChanged;
    std::function<void (int step, int sub, float velocity)> onSubVelocityChanged;
    std::function<void (int step)> onRatchetCycled;
    std::function<void (int step, int length)> onGateLengthChanged;
    std::function<void (int length)> onLengthChanged;
    std::function<void (unsigned mask, int primary)> onSelectionChanged;
    std::function<void (int step, float delta)> onNudge;
    std::function<void (int step)> onNudgeReset;
    std::function<void (int step, float pan)> onStepPanChanged;
    std::function<void()> onClickAway;
    std::function<void (int step, float semitones)> onStepPitchChanged;
    std::function<void (int step, int lane, bool painting)> onSliceLaneStep;
    std::function<void (unsigned mask, int delta, bool copy)> onSelectionDragged;
    std::function<void (int step)> onFollowSlice;

private:
    template <typename T>
    static bool assign (T& field, T value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    template <typename T>
    void store (T& field, T value)
    {
        if (assign (field, value))
            repaint();
    }
    void copyAll (int (&field)[kSteps], const int* values)
    {
        bool changed = false;
        for (int i = 0; i < kSteps; ++i)
            changed |= assign (field[i], values[i]);
        if (changed)
            repaint();
    }
};
