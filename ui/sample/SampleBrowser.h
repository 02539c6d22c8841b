#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/sample/BrowserStore.h"

// The sample browser over the whole design. Stand-in: its callbacks and the lists the editor's load paths and
// the synthesis page write; the browser's places, rows and listing come with the browser.
class SampleBrowser : public juce::Component
{
public:
    SampleBrowser() { store.load(); }

    std::function<void (const juce::File& file)> onPick;
    std::function<void()> onClosed;

    BrowserStore store;
    juce::String selected;    // the file shown as selected
    std::vector<bool> online; // per user folder of the store, whether it exists
};
