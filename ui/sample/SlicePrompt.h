#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The slice and replace questions over the sample editor. Stand-in: its state and callbacks.
class SlicePrompt : public juce::Component
{
public:
    int track = -1; // -1 none
    int kind = 0;   // the open prompt, 0 closed

    // The replace question a drop asks (kind 4): its second line and whether it shows the slice hint.
    juce::String detail;
    bool sliceHint = false;
    int hover = -1;     // the button under the pointer, -1 none
    double phase = 0.0; // seconds since the question opened

    std::function<void (int track)> onGenerateSlices;
    std::function<void (int track)> onReplaceSample;
    std::function<void (int track)> onLeaveSliceMode;
};
