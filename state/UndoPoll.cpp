/*
 * Times the undo watch from the editor's timer and tells it whether recent input makes a change
 * the user's.
 */
#include "state/UndoPoll.h"
#include "processor/PluginProcessor.h"

UndoPoll::UndoPoll (KelvoProcessor& processor, Inputs inputs) : kelvo (processor), in (std::move (inputs)) {}

double UndoPoll::now() const { return in.nowMs ? in.nowMs() : juce::Time::getMillisecondCounterHiRes(); }
bool UndoPoll::mouseHeld() const { return in.mouseButtonHeld && in.mouseButtonHeld(); }
bool UndoPoll::synthOpen() const { return in.synthPageOpen && in.synthPageOpen(); }

void UndoPoll::noteUserInput() { lastInputMs = now(); }

void UndoPoll::timerTick()
{
    const int before = ticks++;
    // Ticks keep counting while a button or page blocks polling, so once five have passed, the
    // first free tick polls.
    if (before < kTicksPerPoll - 1 || mouseHeld() || synthOpen())
        return;
    ticks = 0;
    kelvo.undoWatch (now() - lastInputMs < kUserInputWindowMs);
}

bool UndoPoll::canUndo() const { return ! kelvo.undo.undoSteps.empty(); }
