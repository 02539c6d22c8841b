#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The "DELETE AUTOMATION?" pill shown above an armed lock dot: a label on a dark rounded card with an amber rim.
// The editor sets its text, font and colour.
class ConfirmPill : public juce::Label
{
public:
    void paint (juce::Graphics& g) override;
};
