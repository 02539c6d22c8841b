#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The phase-invert switch, drawn as the phase symbol with a 0° / 180° readout beside it; its toggle state is
// the selected track's "phase" parameter through its attachment.
class PhaseButton : public juce::ToggleButton
{
public:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
