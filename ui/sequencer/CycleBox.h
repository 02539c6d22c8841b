#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The cycle-rule box of the selected steps. It reads and writes the processor's cycle words directly through
// the track and selection its callbacks answer. Stand-in: the callbacks; the box comes with the cycle box.
class CycleBox : public juce::Component
{
public:
    std::function<int()> getTrack;
    std::function<unsigned()> getSelection;
    std::function<int()> getPrimaryStep;
    std::function<void (bool all)> onClearAutomation;
};
