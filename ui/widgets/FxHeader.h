#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The effects drawer's title line ("TRACK 1 · Kick"). Stand-in: it holds its text and draws nothing yet.
class FxHeader : public juce::Component
{
public:
    juce::String text;
};
