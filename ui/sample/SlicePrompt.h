#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The slice and replace questions over the sample editor. Stand-in: its state and callbacks.
class SlicePrompt : public juce::Component
{
public:
    int track = -1; // -1 none
    int kind = 0;   // the open prompt, 0 closed

    std::function<void (int track)> onGenerateSlices;
    std::function<void (int track)> onReplaceSample;
    std::function<void (int track)> onLeaveSliceMode;
};
