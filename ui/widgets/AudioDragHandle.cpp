/*
 * Draws a box-and-arrow glyph and reports a press through onClick as soon as the button goes down.
 * paint takes the strokes from glyph() in grid units, fits them to the component and picks the
 * colour from hoverAmount(). Enter and exit just repaint, which keeps the colour current when it
 * depends on the pointer alone.
 */
#include "ui/widgets/AudioDragHandle.h"

float AudioDragHandle::hoverAmount() const
{
    const auto& hover = getProperties()["hover"];
    // A missing property reads as void. One set to 0 is not void, so it holds the icon at rest
    // even with the pointer over it.
    if (! hover.isVoid())
        return juce::jlimit (0.0f, 1.0f, (float) (double) hover);
    return isMouseOver() ? 1.0f : 0.0f;
}

juce::Path AudioDragHandle::glyph()
{
    juce::Path p;
    // The box, open at its top right where the arrow leaves.
    p.startNewSubPath (18.0f, 13.0f);
    p.lineTo (18.0f, 19.0f);
    p.quadraticTo (18.0f, 21.0f, 16.0f, 21.0f);
    p.lineTo (5.0f, 21.0f);
    p.quadraticTo (3.0f, 21.0f, 3.0f, 19.0f);
    p.lineTo (3.0f, 8.0f);
    p.quadraticTo (3.0f, 6.0f, 5.0f, 6.0f);
    p.lineTo (11.0f, 6.0f);
    // The arrow's head and shaft.
    p.startNewSubPath (15.0f, 3.0f);
    p.lineTo (21.0f, 3.0f);
    p.lineTo (21.0f, 9.0f);
    p.startNewSubPath (10.0f, 14.0f);
    p.lineTo (21.0f, 3.0f);
    return p;
}

void AudioDragHandle::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The 3 pixels held back leave a margin for the stroke: a 27-pixel side gives a scale of
    // exactly 1.
    const float s = (juce::jmin (w, h) - 3.0f) / kGrid;
    if (s <= 0.0f)
        return;
    const auto place = juce::AffineTransform::scale (s).translated ((w - kGrid * s) / 2.0f, (h - kGrid * s) / 2.0f);
    g.setColour (juce::Colour (kRest).interpolatedWith (juce::Colour (kLit), hoverAmount()));
    // The transform moves the path's points but not the pen, so the width is scaled by hand, with
    // a floor of 1.2 pixels.
    g.strokePath (
        glyph(),
        juce::PathStrokeType (juce::jmax (1.9f * s, 1.2f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
        place);
}

void AudioDragHandle::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void AudioDragHandle::mouseEnter (const juce::MouseEvent&) { repaint(); }

void AudioDragHandle::mouseExit (const juce::MouseEvent&) { repaint(); }
