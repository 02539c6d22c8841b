/*
 * Strokes a small chevron around the component's centre. Enter and exit set the hover flag before
 * repainting, since paint picks the colour from that flag, and a press fires onClick without
 * waiting for the release.
 */
#include "ui/widgets/FxArrow.h"

namespace
{
constexpr float kHalfWidth = 1.25f, kHalfHeight = 3.5f, kStroke = 1.3f;
} // namespace

juce::Path FxArrow::chevron (juce::Point<float> centre, bool pointsLeft)
{
    // Pointing left, both ends lie at centre.x + 1.25 and the tip at centre.x - 1.25; the other
    // direction mirrors this.
    const float side = pointsLeft ? 1.0f : -1.0f; // the open side of the chevron
    juce::Path p;
    p.startNewSubPath (centre.x + side * kHalfWidth, centre.y - kHalfHeight);
    p.lineTo (centre.x - side * kHalfWidth, centre.y);
    p.lineTo (centre.x + side * kHalfWidth, centre.y + kHalfHeight);
    return p;
}

void FxArrow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (hover ? kHover : kRest));
    g.strokePath (chevron (getLocalBounds().toFloat().getCentre(), pointsLeft),
                  juce::PathStrokeType (kStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void FxArrow::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void FxArrow::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void FxArrow::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
