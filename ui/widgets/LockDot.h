#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The small dot beside a lockable control that shows and clears its automation; dot k carries lock lane k.
// A resting dot is a dim amber point, a hovered one turns into a cross, an armed one (after a first click,
// waiting for the second that deletes) is a full amber cross.
class LockDot : public juce::Component
{
public:
    int lane = 0;
    bool armed = false;
    std::function<void (LockDot& dot)> onClick;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick (*this);
    }
    void paint (juce::Graphics& g) override;
};
