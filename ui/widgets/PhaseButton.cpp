#include "ui/widgets/PhaseButton.h"
#include "ui/OrvaneLookAndFeel.h"

void PhaseButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const float cy = (float) getHeight() / 2.0f;

    // A circle crossed by a slash.
    juce::Path symbol;
    symbol.addEllipse (0.6f, cy - 3.8f, 7.6f, 7.6f);
    symbol.startNewSubPath (0.58166f, cy + 3.81834f);
    symbol.lineTo (8.21834f, cy - 3.81834f);
    g.setColour (juce::Colour (on ? OrvaneLookAndFeel::Palette::teal : OrvaneLookAndFeel::Palette::textBright));
    g.strokePath (symbol, juce::PathStrokeType (1.0f));

    // The readout shows only while hovered: the animation writes "hover" (no pointer fallback here).
    const auto* hover = getProperties().getVarPointer ("hover");
    OrvaneLookAndFeel::drawWordReadout (
        g, (float) getHeight(), on ? juce::String::fromUTF8 ("180\xc2\xb0") : juce::String::fromUTF8 ("0\xc2\xb0"),
        hover != nullptr ? (float) (double) *hover : 0.0f);
}
