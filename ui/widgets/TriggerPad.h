#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The Audition pad that plays the selected track. Stand-in: callbacks and state; presses, the flash and the
// drawing come with the small widgets.
class TriggerPad : public juce::Component, private juce::Timer
{
public:
    std::function<void()> onPress;
    std::function<void()> onRelease;
    float flash = 0.0f;  // 0..1, decays after a press
    bool held = false;   // a press whose release has not been seen

private:
    void timerCallback() override {}
};
