#pragma once
#include <functional>
#include <juce_core/juce_core.h>

class KelvoProcessor;

// The editor's side of undo: its 33 ms timer polls the processor's undo watch at most every sixth
// tick, never during a mouse gesture or while the synthesis page is open, and only a change that
// follows the user's own input closely enough is recorded as a step. The clock, the mouse and the
// synthesis page come in through Inputs, which the editor fills.
class UndoPoll
{
public:
    struct Inputs
    {
        std::function<double()> nowMs;         // high-resolution milliseconds
        std::function<bool()> mouseButtonHeld; // any mouse button down, anywhere
        std::function<bool()> synthPageOpen;
    };

    static constexpr int kTicksPerPoll = 6; // about 200 ms at the timer's 33 ms
    static constexpr double kUserInputWindowMs = 3000.0;

    UndoPoll (KelvoProcessor& processor, Inputs inputs);

    // A mouse or key input on the editor, or a preset load: the next settled change is the user's.
    void noteUserInput();
    double lastUserInputMs() const { return lastInputMs; }

    // One tick of the editor's timer.
    void timerTick();

    // Whether the undo button is enabled.
    bool canUndo() const;

private:
    double now() const;
    bool mouseHeld() const;
    bool synthOpen() const;

    KelvoProcessor& kelvo;
    Inputs in;
    int ticks = 0;
    double lastInputMs = -1.0e12; // long before any poll
};
