#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The 30-second crop chooser over the whole design for a long sample. Stand-in: its callbacks.
class CropOverlay : public juce::Component
{
public:
    std::function<void (double startSeconds)> onChange;
    std::function<void (double startSeconds)> onConfirm;
    std::function<void()> onCancel;
};
