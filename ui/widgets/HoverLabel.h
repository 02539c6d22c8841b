#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A text that fades in while another control is hovered ("EXPORT LOOPS", "RANDOM PATTERN", "SYNTHESIZE").
class HoverLabel : public juce::Component
{
public:
    juce::String text;
    juce::Component* source = nullptr; // the control whose hover shows the label (not owned)
    float fontSize = 12.0f;
    juce::Justification justification = juce::Justification::centredRight;

    void paint (juce::Graphics& g) override;
};
