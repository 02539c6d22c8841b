#include "ui/OrvaneHeader.h"
#include "ui/OrvaneLookAndFeel.h"

void OrvaneHeader::paint (juce::Graphics& g)
{
    // No background: the editor's own paint lies under the strip.
    g.setFont (OrvaneLookAndFeel::geistFont (17.0f));
    g.setColour (juce::Colour (OrvaneLookAndFeel::Palette::textBright));
    g.drawText ("KELVO", juce::Rectangle<float> (16.0f, 0.0f, 96.0f, (float) getHeight()),
                juce::Justification::centredLeft, true);
}

void OrvaneHeader::mouseUp (const juce::MouseEvent& e)
{
    // Only the release position counts, so a press dragged onto the title still opens the about screen.
    const int x = e.getPosition().x;
    if (x >= kTitleLeft && x <= kTitleRight)
    {
        if (onTitleClick)
            onTitleClick();
    }
    else if (onClickAway)
    {
        onClickAway();
    }
}
