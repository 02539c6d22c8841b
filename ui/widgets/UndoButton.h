#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The undo icon in the header. Stand-in: callback and enabled flag; its icon and release test come with the
// small widgets.
class UndoButton : public juce::Component
{
public:
    std::function<void()> onClick;
    bool enabled = false;  // the processor's undo stack holds a step
};
