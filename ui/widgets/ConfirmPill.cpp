/*
 * Paints the card first, then lets juce::Label draw its text on top.
 */
#include "ui/widgets/ConfirmPill.h"

void ConfirmPill::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the one-pixel rim inside the bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    g.setColour (juce::Colour (0xf0141414));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0x59ffa000));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    juce::Label::paint (g);
}
