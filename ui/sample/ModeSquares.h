#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The column of three play-mode squares left of the sample editor (GATE / 1-SHOT, SLICE / LOOP, CHROM).
// Stand-in: the fields the animation writes and the callbacks; the squares come with the play modes.
class ModeSquares : public juce::Component
{
public:
    int hovered = -1; // square under the pointer, 0..2, -1 none
    float hoverAmount[3] = {};

    std::function<bool()> isChromatic;
    std::function<void()> onToggleChromatic;
    std::function<bool()> isSliceBlocked;
    std::function<void()> onChanged;
    std::function<void (bool on)> onSliceModeRequest;
};
