#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// A previous / next track arrow in the effects drawer's header. Stand-in: direction and callback.
class FxArrow : public juce::Component
{
public:
    bool pointsLeft = false;
    std::function<void()> onClick;
};
