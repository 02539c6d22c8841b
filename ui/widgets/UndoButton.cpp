/*
 * Draws a back arrow and fires onClick on release. Both paint and mouseUp check enabled, so a
 * disabled button stays dim under the pointer and ignores clicks.
 */
#include "ui/widgets/UndoButton.h"

void UndoButton::mouseUp (const juce::MouseEvent& e)
{
    // A press can be dragged off before its release, so the release point must still lie inside
    // the bounds.
    const auto at = e.getPosition();
    if (enabled && onClick && at.x >= 0 && at.y >= 0 && at.x < getWidth() && at.y < getHeight())
        onClick();
}

void UndoButton::paint (juce::Graphics& g)
{
    juce::Colour colour (0x38dddddd);
    if (enabled)
    {
        // The property takes precedence over the pointer, even at 0.
        const auto* hover = getProperties().getVarPointer ("hover");
        const float h = hover != nullptr ? (float) (double) *hover : (isMouseOver (true) ? 1.0f : 0.0f);
        colour = juce::Colour (0xa8dddddd).interpolatedWith (juce::Colour (0xffececec), h);
    }

    // A back arrow in a 24-unit icon box, centred and scaled to the component.
    const float s = ((float) juce::jmin (getWidth(), getHeight()) - 3.0f) / 24.0f;
    const juce::Point<float> o (((float) getWidth() - 24.0f * s) / 2.0f, ((float) getHeight() - 24.0f * s) / 2.0f);
    // Maps icon units to pixels: at 27 by 27 the scale is 1 and the offset 1.5, so (2.5, 10) lands
    // at (4, 11.5).
    const auto at = [s, o] (float x, float y) { return o + juce::Point<float> (x, y) * s; };
    juce::Path arrow;
    arrow.startNewSubPath (at (2.5f, 10.0f));
    arrow.lineTo (at (10.0f, 3.5f));
    arrow.lineTo (at (10.0f, 7.2f));
    arrow.cubicTo (at (16.5f, 7.2f), at (21.5f, 11.5f), at (21.5f, 20.5f));
    arrow.cubicTo (at (19.0f, 15.5f), at (15.0f, 13.0f), at (10.0f, 13.0f));
    arrow.lineTo (at (10.0f, 16.5f));
    arrow.closeSubPath();
    g.setColour (colour);
    g.fillPath (arrow);
}
