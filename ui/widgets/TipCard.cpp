/*
 * Paints a tip card from lines and fade, back to front: shadow, card, text. The eased fade drives
 * both the opacity and the vertical shift.
 */
#include "ui/widgets/TipCard.h"
#include "ui/OrvaneLookAndFeel.h"

void TipCard::paint (juce::Graphics& g)
{
    if (fade <= 0.0f)
        return;
    // The card's size follows its text, not the component's bounds.
    const auto size = OrvaneLookAndFeel::tipSize (lines);
    const float w = (float) size.getWidth(), h = (float) size.getHeight();
    // Eases both ends of the fade: 0.25 becomes about 0.156, which puts the card 2.5 units below
    // its place.
    const float e = fade * fade * (3.0f - 2.0f * fade);

    // The card rises 3 units into place as it fades in, in quarter steps.
    g.addTransform (juce::AffineTransform::translation (0.0f, (float) std::round ((1.0f - e) * 12.0f) / 4.0f));
    {
        juce::Graphics::ScopedSaveState clip (g);
        // Only a thin strip at the lower edge gets the shadow; elsewhere it would show through the
        // translucent card.
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, h - 1.0f, w, 3.0f).getSmallestIntegerContainer());
        g.setColour (OrvaneLookAndFeel::withAlphaAmount (juce::Colours::black, 0.4f * e));
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 1.0f, 5.0f);
    }
    g.setColour (OrvaneLookAndFeel::withAlphaAmount (juce::Colour (0xffdddddd), 0.9f * e));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h - 1.0f, 5.0f);

    g.setFont (OrvaneLookAndFeel::rubikFont (11.0f));
    g.setColour (OrvaneLookAndFeel::withAlphaAmount (juce::Colours::black, e));
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], juce::Rectangle<float> (9.0f, 8.0f + 14.0f * (float) i, w - 18.0f, 14.0f),
                    juce::Justification::centredLeft, false);
}
