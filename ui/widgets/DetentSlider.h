#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The LEVEL knob: it works in decibels, and any drag within 1 dB of 0 dB lands on 0 dB exactly.
class DetentSlider : public juce::Slider
{
public:
    double snapValue (double value, DragMode) override { return std::abs (value) < 1.0 ? 0.0 : value; }
};
