#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The resynthesis panel of the RESYNTHESIS drawer. Stand-in: the fields the editor's animation and tips read or
// write; the panel comes with the resynthesis box.
class ResynthBox : public juce::Component
{
public:
    static constexpr int kSwitchKey = 30; // hit key of the on/off switch

    float offFade = 1.0f; // 1 - the eased "resynth" state
    int hoverKey = -1, dragKey = -1;
    juce::Rectangle<int> switchArea;
};
