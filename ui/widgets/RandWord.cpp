/*
 * Shows one word whose opacity alone carries its state, and fires onClick on the press.
 */
#include "ui/widgets/RandWord.h"
#include "ui/OrvaneLookAndFeel.h"

// A dice target word.

namespace
{
const juce::Colour kText (0xffdddddd);

} // namespace

void RandWord::paint (juce::Graphics& g)
{
    // Hover lifts an unlit word from 0.32 to 0.62 but leaves a lit one at 0.86; a fade of 0.5
    // halves either.
    const float a = lit ? 0.86f : 0.32f + 0.3f * OrvaneLookAndFeel::hoverOf (*this);
    g.setColour (kText.withAlpha (juce::jlimit (0.0f, 1.0f, a * fade)));
    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, textRight, (float) getHeight()),
                juce::Justification::centredRight, false);
}

void RandWord::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void RandWord::mouseEnter (const juce::MouseEvent&) { repaint(); }
void RandWord::mouseExit (const juce::MouseEvent&) { repaint(); }
