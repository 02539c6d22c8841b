/*
 * Paints the editor's buttons, labels, knobs and resize corner from what each component carries:
 * its ID, toggle state, text and properties. For a text button the framework calls
 * drawButtonBackground and then drawButtonText, and the two share out the styles: the round ones
 * are drawn wholly in the first, the arrows and text styles wholly in the second, and only the
 * plain style uses both. Sliders go through drawRotarySlider, which draws either a word or a knob.
 * Nothing is remembered between paints, so a changed property shows only once the component
 * repaints.
 */
#include "ui/OrvaneLookAndFeel.h"

// The look and feel's overrides. A text button's component ID picks its style; component properties carry the
// live state (hover fades, lock glow and breathing, lock ranges, words, arc origins, body shade, glyphs).

namespace
{
using Palette = OrvaneLookAndFeel::Palette;

// The styles a button's component ID selects; any other ID draws the default rounded style.
enum class Style
{
    sampleDisplay,
    arrow,
    arrowSmall,
    monoText,
    recText,
    preset,
    roundToggle,
    roundSwitch,
    plain
};

Style styleOf (const juce::Component& c)
{
    // A new style needs a row here, a case in drawButtonText's switch, which has no default, and a
    // look at drawButtonBackground, which draws nothing for styles other than the round ones and
    // plain. IDs are compared exactly, so "Arrow" or an empty ID ends up plain.
    static const std::pair<const char*, Style> kStyles[] = {
        { "sampleDisplay", Style::sampleDisplay },
        { "arrow", Style::arrow },
        { "arrowSmall", Style::arrowSmall },
        { "monoText", Style::monoText },
        { "recText", Style::recText },
        { "preset", Style::preset },
        { "roundToggle", Style::roundToggle },
        { "roundSwitch", Style::roundSwitch },
    };
    const auto& id = c.getComponentID();
    for (const auto& [name, style] : kStyles)
        if (id == name)
            return style;
    return Style::plain;
}

bool has (const juce::Component& c, const char* name) { return c.getProperties().contains (name); }

// Tells an absent property from a stored 0: with whenAbsent at 1, a missing "lockBreath" gives 1
// and a stored 0 gives 0.
float number (const juce::Component& c, const char* name, float whenAbsent)
{
    const auto* value = c.getProperties().getVarPointer (name);
    return value != nullptr ? (float) (double) *value : whenAbsent;
}

// "hover" as written by the animation, else the pointer's presence over the control or a child.
juce::Colour dimText (float alpha) { return OrvaneLookAndFeel::withAlphaAmount (juce::Colour (Palette::text), alpha); }

void drawArrow (juce::Graphics& g, juce::Button& button, float hover)
{
    const float cx = (float) button.getWidth() / 2.0f, cy = (float) button.getHeight() / 2.0f;
    constexpr float kHalfWidth = 3.168f, kHalfHeight = 3.96f;
    // The sign turns the triangle round: "<" gives -3.168, which puts the point left of the centre
    // and the upright edge right of it. Any other text points right.
    const float tip = button.getButtonText() == "<" ? -kHalfWidth : kHalfWidth;
    juce::Path p;
    p.addTriangle (cx - tip, cy - kHalfHeight, cx + tip, cy, cx - tip, cy + kHalfHeight);
    g.setColour (juce::Colour (0xa8dddddd).interpolatedWith (juce::Colour (Palette::textBright), hover));
    g.fillPath (p);
}

// The round buttons' glyphs: two tape reels for "tape", else the reverse triangle with its bar.
void drawGlyph (juce::Graphics& g, const juce::String& glyph, float cx, float cy, float s)
{
    if (glyph == "tape")
    {
        const float reel = 0.48f * s, reelY = cy - 0.12f * s;
        for (const float reelX : { cx - 0.72f * s, cx + 0.72f * s })
        {
            g.drawEllipse (reelX - reel, reelY - reel, 2.0f * reel, 2.0f * reel, 1.3f);
            g.fillEllipse (reelX - 0.9f, reelY - 0.9f, 1.8f, 1.8f);
        }
        // The bar's middle lies at reelY + reel, the reels' lowest points, and it runs from one
        // reel's centre to the other's: 1.44 is twice 0.72.
        g.fillRect (juce::Rectangle<float> (cx - 0.72f * s, reelY + reel - 0.65f, 1.44f * s, 1.3f));
        return;
    }
    juce::Path p;
    p.addTriangle (cx - 0.9f * s, cy, cx + 0.6f * s, cy - 0.8f * s, cx + 0.6f * s, cy + 0.8f * s);
    g.fillPath (p);
    // The bar's width is fixed while its place scales with s. At s = 4 it spans -5 to -3.6 from
    // the centre and just touches the triangle's point at -3.6; a larger s opens a gap.
    g.fillRect (juce::Rectangle<float> (cx - 1.25f * s, cy - 0.8f * s, 1.4f, 1.6f * s));
}

void drawRoundButton (juce::Graphics& g, juce::Button& button, Style style)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    const float hover = OrvaneLookAndFeel::hoverOf (button);
    // A toggle is drawn as a knob at one end of its sweep: proportion 1 when on, 0 when off. This
    // must come first, since the disc below covers its middle.
    OrvaneLookAndFeel::drawKnob (g, 0.0f, 0.0f, w, h, on ? 1.0f : 0.0f, OrvaneLookAndFeel::kSweepStart,
                                 OrvaneLookAndFeel::kSweepEnd, -1.0f, hover, juce::Colour (Palette::cream), false,
                                 number (button, "lockLit", 0.0f), false, number (button, "lockBreath", 1.0f));

    // A plain disc covers the knob's body and pointer: a round button shows only its arc, its ring and its glyph.
    const float cx = w / 2.0f, cy = h / 2.0f, r = juce::jmin (w, h) / 2.0f - 1.0f, b = 0.64f * r;
    // For a 32 x 32 button r is 15 and b is 9.6, so the disc's radius is 8.6 and the glyph's unit
    // about 4.03.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff34383d), cx, cy - b, juce::Colour (0xff17191c), cx, cy + b, false));
    g.fillEllipse (cx - b + 1.0f, cy - b + 1.0f, 2.0f * b - 2.0f, 2.0f * b - 2.0f);
    if (style == Style::roundSwitch)
        return;

    // "lockLo" alone decides whether the ring shows, and a missing "lockHi" or "lockNow" reads as
    // 0, so the three belong together. They go on unconverted, unlike a slider's.
    if (has (button, "lockLo"))
        OrvaneLookAndFeel::drawLockRing (g, cx, cy, r, number (button, "lockLo", 0.0f), number (button, "lockHi", 0.0f),
                                         number (button, "lockNow", 0.0f));
    g.setColour (on ? juce::Colour (Palette::cream) : dimText (0.62f + 0.25f * hover));
    drawGlyph (g, button.getProperties()["glyph"].toString(), cx, cy, 0.42f * b);
}
} // namespace

float OrvaneLookAndFeel::hoverOf (const juce::Component& c)
{
    const auto* stored = c.getProperties().getVarPointer ("hover");
    // A stored value wins even at 0, whatever the pointer does. The clamp matters because callers
    // use the result as a mixing proportion and in alpha sums.
    if (stored != nullptr)
        return juce::jlimit (0.0f, 1.0f, (float) (double) *stored);
    return c.isMouseOver (true) ? 1.0f : 0.0f;
}

//==============================================================================
void OrvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto style = styleOf (button);
    if (style == Style::roundToggle || style == Style::roundSwitch)
    {
        drawRoundButton (g, button, style);
        return;
    }
    if (style != Style::plain)
        return;

    // The half-pixel inset keeps a 1 px outline inside the bounds: an 80 x 24 button gives 79 x 23
    // at (0.5, 0.5). The floor at 0 covers a button without size.
    const auto r = button.getLocalBounds()
                       .toFloat()
                       .reduced (0.5f)
                       .withWidth (juce::jmax (0.0f, (float) button.getWidth() - 1.0f))
                       .withHeight (juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    if (button.getToggleState())
    {
        // Three layers of one teal, back to front: a faint fill, a halo and the sharp outline,
        // last so the halo cannot tint it. The halo is pushed out by 0.8, half its stroke, so its
        // inner edge meets r.
        g.setColour (juce::Colour (0x143aaebf));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (0x383aaebf));
        g.drawRoundedRectangle (r.expanded (0.8f), 3.5f, 1.6f);
        g.setColour (juce::Colour (0xcc3aaebf));
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
    }
    else
    {
        g.setColour (withAlphaAmount (juce::Colours::white, 0.07f * OrvaneLookAndFeel::hoverOf (button)));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (0xff4a4d60));
        g.drawRoundedRectangle (r, 3.0f, 0.8f);
    }
}

// A 20 px button gets height 10, and 24 px or more gets 12. drawButtonText picks its own sizes, so
// a change here leaves the drawn text alone.
juce::Font OrvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return rubikFont (juce::jmin (0.5f * (float) buttonHeight, 12.0f));
}

void OrvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> whole (0.0f, 0.0f, w, h);
    const bool on = button.getToggleState();
    const float hover = OrvaneLookAndFeel::hoverOf (button);
    const auto text = button.getButtonText();

    switch (styleOf (button))
    {
        case Style::arrow:
        case Style::arrowSmall:
            drawArrow (g, button, hover);
            return;
        case Style::monoText:
            g.setFont (rubikFont (9.0f));
            g.setColour (on ? juce::Colour (Palette::teal).interpolatedWith (juce::Colour (Palette::tealLight), hover)
                            : dimText (0.7f + 0.25f * hover));
            g.drawText (text, whole, juce::Justification::centred, false);
            return;
        case Style::recText:
        {
            // Always the word RECORD, whatever the button's own text.
            g.setColour (on ? juce::Colour (Palette::amber).interpolatedWith (juce::Colour (0xffffb53a), hover)
                            : juce::Colour (0xdbdddddd).interpolatedWith (juce::Colours::white, hover));
            // The dot is 7 px wide at the left edge; the word starts at 13, which leaves a gap of
            // 6.
            g.fillEllipse (0.0f, h / 2.0f - 3.5f, 7.0f, 7.0f);
            g.setFont (rubikFont (12.0f));
            g.drawText ("RECORD", juce::Rectangle<float> (13.0f, 0.0f, w - 13.0f, h), juce::Justification::centredLeft,
                        false);
            return;
        }
        case Style::roundToggle:
        case Style::roundSwitch:
            return;
        case Style::preset:
        case Style::sampleDisplay:
        {
            const auto font = rubikFont (12.0f);
            const float alpha = styleOf (button) == Style::preset ? 0.82f + 0.18f * hover : 0.62f + 0.28f * hover;
            g.setFont (font);
            g.setColour (dimText (alpha));
            // Fitting to 8 px less than the width leaves at least about 4 px free on each side of
            // a centred name that was cut.
            g.drawText (fitText (font, text, w - 8.0f), whole, juce::Justification::centred, false);
            return;
        }
        case Style::plain:
            g.setFont (rubikFont (12.0f));
            g.setColour (on ? juce::Colour (Palette::teal) : juce::Colour (Palette::text));
            g.drawText (text, whole, juce::Justification::centred, false);
            return;
    }
}

void OrvaneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even during editing; only the label's own text is held back,
    // because the text editor shows it then.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    if (label.isBeingEdited())
        return;
    auto colour = label.findColour (juce::Label::textColourId);
    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.setFont (label.getFont());
    // A minimum scale of 1 forbids squeezing, so a text too long for its single line is shortened
    // instead.
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1, 1.0f);
}

void OrvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const float lockLit = number (slider, "lockLit", 0.0f);
    const float lockBreath = number (slider, "lockBreath", 1.0f);

    if (has (slider, "word"))
    {
        // A word slider: the control's word, tinted amber while locked, and its value readout while hovered.
        float hover = number (slider, "hover", 0.0f);
        // A drag can carry the pointer off the slider, so a held button keeps the readout at full
        // strength. Without a "hover" property the amount stays 0 until a press, as hoverOf's
        // pointer fallback is not used here.
        if (slider.isMouseButtonDown())
            hover = 1.0f;
        g.setFont (rubikFont (10.0f));
        // lockBreath changes only the amber's brightness, so it has no effect while lockLit is 0.
        g.setColour (
            juce::Colour (Palette::textBright)
                .interpolatedWith (juce::Colour (Palette::amber).withMultipliedBrightness (lockBreath), lockLit));
        g.drawText (slider.getProperties()["word"].toString(),
                    juce::Rectangle<float> (0.0f, 0.0f, (float) slider.getWidth(), (float) slider.getHeight()),
                    juce::Justification::centredLeft, false);
        drawWordReadout (g, (float) slider.getHeight(), slider.getTextFromValue (slider.getValue()), hover);
        return;
    }

    // Missing "fromEnd" and "light" read as false; a missing "bipolar" passes -1, the origin the
    // round buttons use.
    drawKnob (g, (float) x, (float) y, (float) width, (float) height, sliderPosProportional, rotaryStartAngle,
              rotaryEndAngle, number (slider, "bipolar", -1.0f), OrvaneLookAndFeel::hoverOf (slider),
              juce::Colour (Palette::cream), (bool) slider.getProperties()["fromEnd"], lockLit,
              (bool) slider.getProperties()["light"], lockBreath);

    if (has (slider, "lockLo"))
    {
        // Lock values come in the slider's own units.
        const auto proportion = [&slider] (const char* name)
        { return (float) slider.valueToProportionOfLength (number (slider, name, 0.0f)); };
        // The conversion applies the slider's range and skew: on a linear 0 to 200 slider, a lock
        // at 50 gives 0.25.
        drawLockRing (g, (float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f,
                      (float) juce::jmin (width, height) / 2.0f - 1.0f, proportion ("lockLo"), proportion ("lockHi"),
                      proportion ("lockNow"));
    }
}

void OrvaneLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // A dotted triangle in the bottom-right corner.
    const juce::Point<int> kDots[] = { { 14, 6 }, { 10, 10 }, { 10, 6 }, { 6, 14 }, { 6, 10 }, { 6, 6 } };
    // The cast selects withAlpha's 0 to 255 overload; a plain int would be ambiguous with the 0 to
    // 1 float one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
    // Each pair counts back from the right and bottom edges: in a 20 x 20 area { 14, 6 } lands at
    // (6, 14).
    for (const auto& d : kDots)
        g.fillEllipse ((float) (w - d.x), (float) (h - d.y), 2.0f, 2.0f);
}
