#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The preset popup over the whole design, opened by the preset name. Stand-in: its pick callback (ids 1 to N
// preset files, 1000 save, 1001 save as new, 1002 reset, 1003 open the presets folder).
class PresetMenu : public juce::Component
{
public:
    std::function<void (int id)> onPick;
};
