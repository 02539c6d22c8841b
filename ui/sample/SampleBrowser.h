#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The sample browser over the whole design. Stand-in: its callbacks; the browser and its store ("browser.xml")
// come with the browser.
class SampleBrowser : public juce::Component
{
public:
    std::function<void (const juce::File& file)> onPick;
    std::function<void()> onClosed;
};
