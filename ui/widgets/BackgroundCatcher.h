#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The full-size catcher at the back of the editor's content: a press on empty background reaches it, and the
// editor makes it a click-away.
class BackgroundCatcher : public juce::Component
{
public:
    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }
};
