#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A hover tip card, one line of text per entry: a light card that rises into place as it fades in.
class TipCard : public juce::Component
{
public:
    juce::StringArray lines;
    float fade = 0.0f; // 0..1, written by the animation

    void paint (juce::Graphics& g) override;
};
