#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The effects drawer's title line ("TRACK 1 · KICK"), shortened with an ellipsis when a long track name does not
// fit before the arrows.
class FxHeader : public juce::Component
{
public:
    static constexpr juce::uint32 kColour = 0xffececec;

    juce::String text;

    void paint (juce::Graphics& g) override;
};
