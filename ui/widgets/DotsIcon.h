#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The dice of the pattern randomiser. Stand-in: the callback is there; the die's drawing and presses come with
// the dice.
class DotsIcon : public juce::Component
{
public:
    std::function<void()> onClick;
};
