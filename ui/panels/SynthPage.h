#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The drum synthesis page over the sample area. Stand-in: its state and callbacks; the page comes with the
// synthesis page.
class SynthPage : public juce::Component
{
public:
    int track = -1;  // the track whose page is open, -1 closed

    std::function<void (bool vary)> onMake;
    std::function<void()> onPreview;
    std::function<void()> onSave;
    std::function<void()> onUse;
    std::function<void()> onCancel;
    std::function<void (int kind)> onKindChanged;
};
