#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The output level bar in the header. Stand-in: the level the editor's timer writes; its nine segments come
// with the level meter.
class LevelMeter : public juce::Component
{
public:
    float level = 0.0f; // 0..1
};
