#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A hover tip card, one line of text per entry. Stand-in: lines and fade; the animation shows it and the small
// widgets draw it.
class TipCard : public juce::Component
{
public:
    juce::StringArray lines;
    float fade = 0.0f;  // 0..1, written by the animation
};
