#include "ui/widgets/DotsIcon.h"

// The dice: a die showing five.

namespace
{
const juce::Colour kText (0xffdddddd), kCream (0xffe8d4a8);
constexpr juce::uint8 kIdleAlpha = 0x61;

// The eased hover amount when the animation keeps one, else whether the pointer is over the component.
float hoverOf (const juce::Component& c)
{
    const auto* stored = c.getProperties().getVarPointer ("hover");
    if (stored != nullptr)
        return juce::jlimit (0.0f, 1.0f, (float) (double) *stored);
    return c.isMouseOver (false) ? 1.0f : 0.0f;
}
} // namespace

void DotsIcon::paint (juce::Graphics& g)
{
    const float h = hoverOf (*this);
    g.setColour (kText.interpolatedWith (kCream, 0.4f).withAlpha (kIdleAlpha).interpolatedWith (kText, h));
    const float m = (float) std::min (getWidth(), getHeight()) - 1.5f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    g.drawRoundedRectangle (centre.x - m / 2.0f, centre.y - m / 2.0f, m, m, 0.18f * m, 1.3f);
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
