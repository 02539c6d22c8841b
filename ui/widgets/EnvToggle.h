#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The AMP / PITCH envelope toggle under the sample editor. Stand-in: fields and callbacks only.
class EnvToggle : public juce::Component
{
public:
    bool enabled[2] = { false, false };  // that envelope (0 AMP, 1 PITCH) of the selected track is on
    std::function<void (int half)> onSelect;
    std::function<void (int half, bool on)> onEnable;
};
