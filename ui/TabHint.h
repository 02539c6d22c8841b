#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The gesture hint under a tab. Stand-in: its opacity only; its text, placement and the settings file come with
// the tabs.
class TabHint : public juce::Component
{
public:
    float alpha = 0.0f;
};
