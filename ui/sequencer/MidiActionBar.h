#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The five pattern actions under the grid (clear, fill, velocity and pan dice, chromatic). Stand-in: the fields
// the editor writes and every callback with its final signature; drawing and gestures come with the action bar.
class MidiActionBar : public juce::Component
{
public:
    bool fillLit = false;       // the selected track's fill is playing
    bool panLaneShown = false;
    bool panDragged = false;
    bool panPressed = false;

    std::function<void()> onClearPattern;
    std::function<void()> onToggleChromatic;
    std::function<void()> onToggleFill;
    std::function<void()> onRandomVelocityStart;
    std::function<void (float amount)> onRandomVelocityAmount;
    std::function<void()> onScaleVelocityStart;
    std::function<void (float scale, float tilt)> onScaleVelocity;
    std::function<void()> onRandomPanStart;
    std::function<void (float amount)> onRandomPanAmount;
    std::function<void (bool shown)> onPanLaneShown;
    std::function<void()> onClickAway;
};
