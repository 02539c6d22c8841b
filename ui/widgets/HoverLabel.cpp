/*
 * Draws its text at an opacity read from the source's hover during paint, so the label needs a
 * repaint whenever that value changes.
 */
#include "ui/widgets/HoverLabel.h"
#include "ui/OrvaneLookAndFeel.h"

void HoverLabel::paint (juce::Graphics& g)
{
    if (source == nullptr)
        return;
    const auto* hover = source->getProperties().getVarPointer ("hover");
    // Without the property, hovering a child of the source counts too.
    const float h = hover != nullptr ? (float) (double) *hover : (source->isMouseOver (true) ? 1.0f : 0.0f);
    if (h <= 0.0f)
        return;
    g.setFont (OrvaneLookAndFeel::rubikFont (fontSize));
    g.setColour (OrvaneLookAndFeel::withAlphaAmount (juce::Colour (0xffdddddd), 0.86f * h));
    g.drawText (text, getLocalBounds(), justification, false);
}
