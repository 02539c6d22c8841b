/*
 * Paints a dimmed overlay with a card from 25% to 75% of the width and 30% to 70% of the height,
 * and turns a mouse release into a call to launchUrl, a call to onClose or nothing. The rectangles
 * are worked out from the current size on each call, so a resize leaves nothing stale. The mouse
 * handlers and paint share linkHover, which brightens and underlines the link.
 */
#include "ui/AboutScreen.h"
#include <cmath>
#include "ui/OrvaneLookAndFeel.h"

namespace
{
constexpr float kFontSize = 13.0f;
constexpr juce::uint32 kDim = 0x8c000000, kCard = 0xff151515, kOutline = 0x17ffffff, kSoft = 0xdbdddddd,
                       kTitleColour = 0xffdddddd;

// To the nearest whole number, halves to even.
int roundEven (double v) { return (int) std::nearbyint (v); }
} // namespace

AboutScreen::AboutScreen()
{
    launchUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
}

juce::Rectangle<int> AboutScreen::card() const
{
    const double w = getWidth(), h = getHeight();
    // Origin and size are rounded separately: at 801 x 600 the card is 200, 180, 400, 240, as the
    // width 400.5 goes to the even 400.
    return { roundEven (0.25 * w), roundEven (0.3 * h), roundEven (std::max (w - 0.5 * w, 0.0)),
             roundEven (std::max (h - 0.6 * h, 0.0)) };
}

float AboutScreen::linkWidth() const
{
    return OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::geistFont (kFontSize), kLinkText);
}

juce::Rectangle<float> AboutScreen::linkBox() const
{
    const auto c = card();
    const int middle = c.getY() + c.getHeight() / 2, centre = c.getX() + c.getWidth() / 2;
    const float w = linkWidth();
    // Leaves 4 pixels on each side of the text row that paint puts at middle + 16, 18 high. With
    // middle 300, centre 400 and a text width of 90 the box is 351, 312, 98, 26.
    return { (float) centre - w / 2.0f - 4.0f, (float) middle + 12.0f, std::max (w + 8.0f, 0.0f), 26.0f };
}

juce::Rectangle<int> AboutScreen::closeBox() const
{
    const double w = getWidth(), h = getHeight();
    // At 800 x 600 this is 572, 184, 24, 24, which is 4 pixels in from the card's top and right
    // edges.
    return { roundEven (0.25 * w + std::max (w - 0.5 * w, 0.0) - 28.0), roundEven (0.3 * h + 4.0), 24, 24 };
}

void AboutScreen::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    const bool over = linkBox().contains (e.position);
    if (over != linkHover)
    {
        linkHover = over;
        repaint();
    }
}

void AboutScreen::mouseExit (const juce::MouseEvent&)
{
    if (! linkHover)
        return;
    linkHover = false;
    repaint();
}

void AboutScreen::mouseUp (const juce::MouseEvent& e)
{
    // The link is tested first and returns, so a release on it never reaches the closing test
    // below.
    if (linkBox().contains (e.position))
    {
        if (launchUrl)
            launchUrl (juce::URL (kLinkAddress));
        return;
    }
    const double w = getWidth(), h = getHeight();
    const double left = 0.25 * w, top = 0.3 * h;
    const double right = left + std::max (w - 0.5 * w, 0.0), bottom = top + std::max (h - 0.6 * h, 0.0);
    const bool outside = e.position.x < left || e.position.y < top || e.position.x >= right || e.position.y >= bottom;
    if ((outside || closeBox().contains (e.getPosition())) && onClose)
        onClose();
}

void AboutScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kDim));
    const auto c = card().toFloat();
    g.setColour (juce::Colour (kCard));
    g.fillRoundedRectangle (c, 6.0f);
    g.setColour (juce::Colour (kOutline));
    // Inset by half a pixel so the 1-pixel stroke stays within the card's edge; the radius shrinks
    // by the same half.
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, std::max (c.getWidth() - 1.0f, 0.0f),
                            std::max (c.getHeight() - 1.0f, 0.0f), 5.5f, 1.0f);

    const float w = (float) getWidth(), h = (float) getHeight();
    // closeBox's offsets of 28 and 4, moved 7 inwards, centre the 10-pixel cross in the 24-pixel
    // box.
    const float e = 0.25f * w + std::max (w - 0.5f * w, 0.0f) - 21.0f, f = 0.3f * h + 11.0f;
    g.setColour (juce::Colour (kSoft));
    g.drawLine (e, f, e + 10.0f, f + 10.0f, 1.4f);
    g.drawLine (e, f + 10.0f, e + 10.0f, f, 1.4f);

    const auto ci = card();
    const int middle = ci.getY() + ci.getHeight() / 2, centre = ci.getX() + ci.getWidth() / 2;
    g.setFont (OrvaneLookAndFeel::geistFont (kFontSize));
    g.setColour (juce::Colour (kTitleColour));
    g.drawText (kTitle, juce::Rectangle<int> (ci.getX(), middle - 30, ci.getWidth(), 20), juce::Justification::centred,
                true);

    const auto linkColour = linkHover ? juce::Colours::white : juce::Colour (kSoft);
    g.setColour (linkColour);
    g.drawText (kLinkText, juce::Rectangle<int> (ci.getX(), middle + 16, ci.getWidth(), 18),
                juce::Justification::centred, true);
    if (linkHover)
    {
        const float lw = linkWidth();
        g.fillRect (juce::Rectangle<float> ((float) centre - lw / 2.0f, (float) middle + 32.0f, lw, 1.0f));
    }
}
