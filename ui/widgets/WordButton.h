#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The SYNTHESIZE word beside the sample selector. Stand-in: its lit flag and callback.
class WordButton : public juce::Component
{
public:
    bool on = false; // drawn lit while the synthesis page is open
    std::function<void()> onClick;
};
