/*
 * Draws a die as a rounded outline with five pips, coloured by its hover amount, and fires onClick
 * on the press. All sizes derive from the smaller side, so the die stays square and centred.
 */
#include "ui/widgets/DotsIcon.h"
#include "ui/OrvaneLookAndFeel.h"

// The dice: a die showing five.

namespace
{
using Palette = OrvaneLookAndFeel::Palette;
constexpr juce::uint8 kIdleDiceAlpha = 0x61;

} // namespace

void DotsIcon::paint (juce::Graphics& g)
{
    const float h = OrvaneLookAndFeel::hoverOf (*this);
    // The last blend moves alpha along with colour, so hovering also changes the opacity.
    g.setColour (juce::Colour (Palette::text)
                     .interpolatedWith (juce::Colour (Palette::cream), 0.4f)
                     .withAlpha (kIdleDiceAlpha)
                     .interpolatedWith (juce::Colour (Palette::text), h));
    // The 1.5 pixels held back leave room for the outer half of the 1.3-pixel outline.
    const float m = (float) std::min (getWidth(), getHeight()) - 1.5f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    g.drawRoundedRectangle (centre.x - m / 2.0f, centre.y - m / 2.0f, m, m, 0.18f * m, 1.3f);
    // With m = 20 the pips are 4.2 across and sit 5 from the centre.
    const float dot = 0.21f * m, pip = 0.25f * m;
    const juce::Point<float> pips[] = { { -pip, -pip }, { pip, -pip }, { 0.0f, 0.0f }, { -pip, pip }, { pip, pip } };
    for (auto p : pips)
        g.fillEllipse (centre.x + p.x - dot / 2.0f, centre.y + p.y - dot / 2.0f, dot, dot);
}

void DotsIcon::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void DotsIcon::mouseEnter (const juce::MouseEvent&) { repaint(); }
void DotsIcon::mouseExit (const juce::MouseEvent&) { repaint(); }
