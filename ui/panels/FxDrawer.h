#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoProcessor;

// The per-track effects drawer under the sends: DELAY, REVERB, DRIVE and EQ pages. Stand-in: the fields the
// editor's timer and animation read or write and its callbacks; the pages come with the effects drawer.
class FxDrawer : public juce::Component
{
public:
    int page = 0;                // 0 DELAY, 1 REVERB, 2 DRIVE (tone, width, key), 3 EQ
    float openAmount = 0.0f;     // how far the drawer is open, 0..1
    float eqOffFade = 1.0f;      // 1 - the eased EQ switch state
    juce::Rectangle<int> graphArea;
    int shownStep = -1;          // focused step last drawn, -1 none
    KelvoProcessor* processor = nullptr;
    int dragKey = -1;            // hit key of the current press; on the EQ page 0..3 the four handles

    std::function<unsigned()> getSelection;
    std::function<int()> getPrimaryStep;
    std::function<void()> onStepLocksChanged;
};
