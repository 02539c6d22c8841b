#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The info line above the waveform (slices, bars, sensitivity, loop). Stand-in: the fields the editor writes or
// reads and its callbacks.
class InfoStrip : public juce::Component
{
public:
    float alpha = 1.0f;          // drawing opacity, 1 - the drawer amount
    juce::String hoverKey;       // item under the pointer, empty for none
    bool sensDragging = false;   // the "sens" item is pressed

    std::function<void()> onSlicesChanged;
    std::function<void()> onBarsChanged;
    std::function<void()> onRepaintSample;
    std::function<void()> onResetSlices;
};
