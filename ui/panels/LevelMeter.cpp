/*
 * Draws the level as a row of rounded segments, leaving the unlit ones faintly visible.
 */
#include "ui/panels/LevelMeter.h"

namespace
{
constexpr float kGap = 1.5f;
constexpr juce::uint32 kMeterTeal = 0xbf3aaebf, kMeterAmber = 0xbfffa000, kMeterRed = 0xbfff3d5a;
constexpr juce::uint8 kUnlitAlpha = 0x0f;

// Segments count from 1: 1 to 3 are teal, 4 to 7 amber, 8 and 9 red.
juce::Colour segmentColour (int segment)
{
    if (segment <= 3)
        return juce::Colour (kMeterTeal);
    return juce::Colour (segment <= 7 ? kMeterAmber : kMeterRed);
}
} // namespace

void LevelMeter::paint (juce::Graphics& g)
{
    // Nine segments and eight gaps fill the width exactly.
    const float height = (float) getHeight();
    const float width = ((float) getWidth() - 8.0f * kGap) / (float) kSegments;
    // The count is rounded down, so a level of 0.5 gives 4.5 and lights four segments.
    const int lit = litSegments (juce::jlimit (0.0f, 1.0f, level));
    for (int segment = 1; segment <= kSegments; ++segment)
    {
        g.setColour (segment <= lit ? segmentColour (segment) : juce::Colours::white.withAlpha (kUnlitAlpha));
        g.fillRoundedRectangle ((float) (segment - 1) * (width + kGap), 0.0f, width, height, 1.0f);
    }
}
