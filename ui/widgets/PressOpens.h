#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// A mouse listener on a send knob or the EQ switch: a press there opens that effects page.
class PressOpens : public juce::MouseListener
{
public:
    int page = 0;
    std::function<void()> onPress;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onPress)
            onPress();
    }
};
