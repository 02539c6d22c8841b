#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The AMP | PITCH switch under the sample editor: a press on a half that is off switches that envelope on and
// edits it, a press on the edited half switches it off, a press on the other lit half edits that one instead.
// It draws only its two words; the editor paints the tab behind it.
class EnvToggle : public juce::Component
{
public:
    int selected = -1;                  // half being edited: -1 none, 0 AMP, 1 PITCH
    int hovered = -1;                   // half under the pointer
    bool enabled[2] = { false, false }; // that envelope of the selected track is on

    std::function<void (int half)> onSelect;          // after every press, with the new selection
    std::function<void (int half, bool on)> onEnable; // a press switched a half on or off

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
};
