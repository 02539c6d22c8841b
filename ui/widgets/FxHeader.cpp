/*
 * Draws its text on one vertically centred line, cut short if too wide.
 */
#include "ui/widgets/FxHeader.h"
#include "ui/OrvaneLookAndFeel.h"

void FxHeader::paint (juce::Graphics& g)
{
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    g.setColour (juce::Colour (kColour));
    g.drawText (text, getLocalBounds(), juce::Justification::centredLeft, true);
}
