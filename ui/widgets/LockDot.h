#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The small dot beside a lockable control that shows and clears its automation; dot k carries lock lane k.
// Stand-in: it has its lane and callback; its look and its two-click clearing come with the lock dots.
class LockDot : public juce::Component
{
public:
    int lane = 0;
    std::function<void (LockDot& dot)> onClick;
};
