/*
 * Each paint turns the lit flag, or failing that the hover amount, into one colour that draws both
 * circle and wave; nothing is cached, so a change of state shows only at the next repaint.
 */
#include "ui/widgets/WordButton.h"

namespace
{
constexpr float kCircleDiameter = 14.5f, kCircleStroke = 1.2f;
constexpr float kWaveHalfWidth = 4.4f, kWaveAmplitude = 2.7f, kWaveStroke = 1.4f;
constexpr int kWavePoints = 25;
constexpr float kCentreDrop = 1.3f; // the glyph sits a little low, level with the sample selector's text
} // namespace

float WordButton::brightness() const
{
    if (on)
        return 1.0f;
    // An eased value wins over the live pointer test, so a fade can go on after the pointer has
    // left; it is clamped in case it overshoots 0 to 1.
    const auto* stored = getProperties().getVarPointer ("hover");
    if (stored != nullptr)
        return juce::jlimit (0.0f, 1.0f, (float) (double) *stored);
    return isMouseOver (false) ? 1.0f : 0.0f;
}

juce::Colour WordButton::colourAt (float brightness)
{
    // Brightness 0 gives the tinted grey at alpha 97 of 255, and 1 gives kText fully opaque.
    return juce::Colour (kText)
        .interpolatedWith (juce::Colour (kCream), 0.4f)
        .withAlpha (kIdleAlpha)
        .interpolatedWith (juce::Colour (kText), brightness);
}

void WordButton::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f + kCentreDrop;
    g.setColour (colourAt (brightness()));
    const float r = kCircleDiameter / 2.0f;
    g.drawEllipse (cx - r, cy - r, kCircleDiameter, kCircleDiameter, kCircleStroke);

    juce::Path wave;
    for (int i = 0; i < kWavePoints; ++i)
    {
        const float u = (float) i / (float) (kWavePoints - 1);
        // Screen y grows downwards, so subtracting the sine makes the wave rise first: i = 6 gives
        // u = 0.25 and the crest, i = 18 the trough.
        const juce::Point<float> p (cx - kWaveHalfWidth + 2.0f * kWaveHalfWidth * u,
                                    cy - kWaveAmplitude * std::sin (juce::MathConstants<float>::twoPi * u));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.strokePath (wave,
                  juce::PathStrokeType (kWaveStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Without an eased value, these repaints are what make the pointer test take effect.
void WordButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void WordButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void WordButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that slides off before its release is taken back.
    if (onClick && getLocalBounds().toFloat().contains (e.position))
        onClick();
}
