/*
 * Paints one slice of a shared strip: outline, separator, fill if selected, then the text. The
 * wording comes from shownText(), and textColour() compares it with name() to tell a live value
 * from the plain title.
 */
#include "ui/widgets/FxNameButton.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
constexpr float kTextSize = 9.0f;
constexpr float kAccentMix = 0.35f; // how far the cream leans to grey
constexpr float kHoverBrighten = 0.45f, kRestAlpha = 0.6f;
} // namespace

// An attached label wins even when its text is empty; the name is used only without a label.
juce::String FxNameButton::shownText() const { return label != nullptr ? label->getText() : name(); }

juce::Colour FxNameButton::accent()
{
    return juce::Colour (kCream).interpolatedWith (juce::Colour (kText), kAccentMix);
}

juce::Colour FxNameButton::textColour (float hover) const
{
    // Selection is tested first, so a live value on the filled slice still gets the dark text.
    if (selected)
        return juce::Colour (kSelectedText);
    if (shownText() != name())
        return juce::Colour (kLiveText);
    return accent()
        .interpolatedWith (juce::Colour (kBright), kHoverBrighten * hover)
        .withAlpha (kRestAlpha + (1.0f - kRestAlpha) * hover);
}

void FxNameButton::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    // Each name draws its own slice of the strip's outline, shifted so the four slices join.
    const float stripLeft = -(float) (kWidth * column);
    // Column 2 starts the strip at -88, so its 44 pixels show the part from 88 to 132.
    const auto edge = accent().withAlpha (kOutlineAlpha);
    g.setColour (edge);
    g.drawRoundedRectangle (stripLeft + 0.5f, 0.5f, kStripWidth, h - 1.0f, 3.0f, 1.0f);
    if (column > 0)
        g.fillRect (0.0f, 1.0f, 1.0f, h - 2.0f);

    if (selected)
    {
        juce::Graphics::ScopedSaveState keep (g);
        // Clipping to the strip's inner shape rounds the fill at the two outer ends only. The
        // saved state ends with this block, so the text is drawn without that clip.
        juce::Path inside;
        inside.addRoundedRectangle (stripLeft + 1.0f, 1.0f, kStripWidth - 1.0f, h - 2.0f, 2.0f);
        g.reduceClipRegion (inside);
        g.setColour (accent());
        const float left = column > 0 ? 1.0f : 0.0f; // keep the separator
        g.fillRect (left, 0.0f, (float) getWidth() - left, h);
    }

    g.setFont (selected ? OrvaneLookAndFeel::rubikBoldFont (kTextSize) : OrvaneLookAndFeel::rubikFont (kTextSize));
    g.setColour (textColour (isMouseOver (false) ? 1.0f : 0.0f));
    g.drawText (shownText(), getLocalBounds(), juce::Justification::centred, false);
}

void FxNameButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void FxNameButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void FxNameButton::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even if the pointer has moved off,
    // so this check drops a press dragged away.
    if (onClick && getLocalBounds().toFloat().contains (e.position))
        onClick();
}
