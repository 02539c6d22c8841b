#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The undo icon in the header: a curved back arrow. It acts on the release, and only inside the icon, so
// dragging off it cancels; disabled (nothing to undo) it is drawn faint and does nothing.
class UndoButton : public juce::Component
{
public:
    std::function<void()> onClick;
    bool enabled = false; // the processor's undo stack holds a step

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
