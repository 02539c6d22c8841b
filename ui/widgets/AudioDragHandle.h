#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The EXPORT LOOPS icon in the header; its click opens the loop export menu. Stand-in: the callback only.
class AudioDragHandle : public juce::Component
{
public:
    std::function<void()> onClick;
};
