#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The output level in the header: nine segments, teal for the low levels, amber for the middle, red at the top.
// The editor's timer writes the level and repaints only when the number of lit segments can change.
class LevelMeter : public juce::Component
{
public:
    static constexpr int kSegments = 9;

    ~LevelMeter() override = default;
    void paint (juce::Graphics& g) override;

    // The number of segments a level lights: segment k lights from k / 9.
    static int litSegments (float level) { return (int) ((float) kSegments * level + 0.0001f); }

    float level = 0.0f; // 0..1
};
