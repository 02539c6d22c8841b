/*
 * Paints controls and panels purely from the arguments passed in, keeping nothing between calls,
 * so animated amounts such as hover and lockLit must arrive already eased. Each drawing is stacked
 * back to front, and the order of the fills and strokes is what makes the result. Two of the
 * functions just build outlines, while drawScreen fills and strokes paths its caller supplies.
 * Angles are radians clockwise from twelve o'clock, so a point on a circle is cx + r sin a, cy - r
 * cos a. The drawing functions leave their last colour or gradient set in g.
 */
#include "ui/OrvaneLookAndFeel.h"

// The static drawing helpers: the knob family, the word readout, the card elements and the panel shapes.

namespace
{
using Palette = OrvaneLookAndFeel::Palette;

// The uint8 parameter selects the withAlpha overload that counts 0..255; the float overload
// expects 0..1.
juce::Colour black (juce::uint8 alpha) { return juce::Colours::black.withAlpha (alpha); }
juce::Colour white (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }

// Strokes are round-jointed with round ends unless a drawing says otherwise.
void strokeRound (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    // The final true begins the path at the arc's own start; otherwise a line would lead to it.
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::Path circle (juce::Rectangle<float> box)
{
    juce::Path p;
    p.addEllipse (box);
    return p;
}

juce::ColourGradient vertical (juce::Colour top, float y0, juce::Colour bottom, float y1)
{
    // Both ends share x 0, so the colour depends on y alone and the gradient fits a shape at any
    // x.
    return juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}
} // namespace

//==============================================================================
void OrvaneLookAndFeel::drawKnob (juce::Graphics& g, float x, float y, float width, float height, float proportion,
                                  float startAngle, float endAngle, float origin, float hover, juce::Colour colour,
                                  bool fromEnd, float lockLit, bool light, float lockBreath)
{
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    // One pixel is kept free at the edge. A 40 px box gives r 19 and a stroke scale of 0.95; a 16
    // px box gives r 7, whose 0.35 is raised to 0.6.
    const float r = juce::jmin (width, height) / 2.0f - 1.0f;
    const float s = juce::jlimit (0.6f, 1.2f, r / 20.0f); // stroke scale: small knobs keep readable lines

    // Shadow
    const float shadowRadius = 1.12f * r;
    // The gradient reaches full transparency exactly where the ellipse ends, so the shadow has no
    // visible edge. At r 19 it reaches 21.28 px from its centre, past the 20 px half box, and is
    // cut wherever g is clipped to the box.
    g.setGradientFill (juce::ColourGradient (black ((juce::uint8) 0x8c), cx, cy + 1.0f, black ((juce::uint8) 0),
                                             cx + shadowRadius, cy + 1.0f, true));
    g.fillEllipse (cx - shadowRadius, cy + 1.0f - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);

    // Track, lock glow and lock tint
    const auto track = arc (cx, cy, 0.86f * r, startAngle, endAngle);
    g.setColour (black ((juce::uint8) 0x73));
    strokeRound (g, track, 3.6f * s);
    // A lockBreath of 1 leaves the amber as it is; other values scale its brightness, and with it
    // both the glow and the tint.
    const auto lockAmber = juce::Colour (Palette::amber).withMultipliedBrightness (lockBreath);
    if (lockLit > 0.0f)
    {
        g.setColour (withAlphaAmount (lockAmber, 0.14f * lockLit));
        strokeRound (g, track, 7.0f * s);
    }
    // Blends the groove from faint white at lockLit 0 to amber at 1, so an unlocked knob needs no
    // separate branch.
    g.setColour (white (0x12).interpolatedWith (lockAmber.withAlpha ((juce::uint8) 0x8c), lockLit));
    strokeRound (g, track, 2.4f * s);

    // Value arc
    const float v = startAngle + proportion * (endAngle - startAngle);
    float a1 = startAngle, a2 = v;
    // A non-negative origin wins over fromEnd. With a sweep of -2.4 to 2.4, origin 0.5 and
    // proportion 0.25, v is -1.2 and o is 0, so the arc runs from -1.2 to 0; ordering the two lets
    // it grow to either side.
    if (origin >= 0.0f)
    {
        const float o = startAngle + origin * (endAngle - startAngle);
        a1 = juce::jmin (v, o);
        a2 = juce::jmax (v, o);
    }
    else if (fromEnd)
    {
        a1 = v;
        a2 = endAngle;
    }
    // An arc this short would still show its round ends as a dot, so a value resting at its start
    // draws nothing.
    if (a2 - a1 > 0.01f)
    {
        const auto value = arc (cx, cy, 0.86f * r, a1, a2);
        g.setColour (withAlphaAmount (colour, 0.14f + 0.1f * hover));
        strokeRound (g, value, 7.0f * s);
        g.setColour (colour);
        strokeRound (g, value, 2.4f * s);
        // Moves a channel 37.5 percent of the way to white: 55 becomes 255 - 0.625 * 200 = 130,
        // and 255 stays. The result is the thin bright core on top of the value arc.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - 0.625f * (255.0f - (float) c)); };
        g.setColour (juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()),
                                   (juce::uint8) 0xb2));
        strokeRound (g, value, 0.8f * s);
    }

    // Body and pointer
    const float p = 0.64f * r;
    drawKnobBody (g, cx, cy, p, hover, light);
    juce::Path pointer;
    pointer.startNewSubPath (cx + 0.4f * p * std::sin (v), cy - 0.4f * p * std::cos (v));
    pointer.lineTo (cx + 0.78f * p * std::sin (v), cy - 0.78f * p * std::cos (v));
    g.setColour (juce::Colour (Palette::text));
    strokeRound (g, pointer, juce::jmax (1.7f * s, 1.4f));
}

// Fills the disc, then draws two one-pixel circles half a pixel either side of its edge, so the
// dark outline lies just outside and the rim light just inside without covering each other. The
// rim light fades out a little below the centre and brightens from alpha 0.22 to 0.38 on hover.
void OrvaneLookAndFeel::drawKnobBody (juce::Graphics& g, float cx, float cy, float radius, float hover, bool light)
{
    const juce::Rectangle<float> box (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setGradientFill (vertical (juce::Colour (light ? 0xff5c6168 : 0xff34383d), cy - radius,
                                 juce::Colour (light ? 0xff2e3236 : 0xff17191c), cy + radius));
    g.fillEllipse (box);

    g.setColour (black ((juce::uint8) 0xb2));
    strokeRound (g, circle (box.expanded (0.5f)), 1.0f);

    // Rim light on the upper part
    g.setGradientFill (vertical (withAlphaAmount (juce::Colours::white, 0.22f + 0.16f * hover), cy - radius,
                                 juce::Colours::white.withAlpha ((juce::uint8) 0), cy + 0.2f * radius));
    strokeRound (g, circle (box.reduced (0.5f)), 1.0f);
}

void OrvaneLookAndFeel::drawLockRing (juce::Graphics& g, float cx, float cy, float radius, float lo, float hi,
                                      float now)
{
    // Given the knob's own radius, this falls between the body at 0.64 and the track at 0.86.
    const float ring = 0.745f * radius;
    // Values outside 0..1 are held at the ends of the sweep, so neither the range nor the dot can
    // leave it.
    const auto angleOf = [] (float p)
    { return p < 0.0f ? kSweepStart : kSweepStart + juce::jmin (p, 1.0f) * kSweepLength; };
    // The bounds may come in either order. A range of 0.002 or less draws no arc, yet the dot for
    // now is still drawn.
    const float l = juce::jmin (lo, hi), h = juce::jmax (lo, hi);
    if (h - l > 0.002f)
    {
        g.setColour (juce::Colour (0x73ffa000));
        strokeRound (g, arc (cx, cy, ring, angleOf (l), angleOf (h)), 1.4f);
    }
    constexpr float kDot = 3.2f;
    const float a = angleOf (now);
    g.setColour (juce::Colour (0xd9ffa000));
    g.fillEllipse (cx + ring * std::sin (a) - kDot / 2.0f, cy - ring * std::cos (a) - kDot / 2.0f, kDot, kDot);
}

void OrvaneLookAndFeel::drawWordReadout (juce::Graphics& g, float height, const juce::String& text, float alpha)
{
    // Returns before the font is built and the text measured, so a faded-out readout costs next to
    // nothing. The text is placed from x 0, so g's origin must be the control's left edge.
    if (alpha <= 0.001f)
        return;
    const auto font = rubikFont (10.0f);
    // Every readout starts one column after the longest control word, so they line up.
    const float w = textWidth (font, "STRETCH");
    g.setFont (font);
    g.setColour (withAlphaAmount (juce::Colour (Palette::cream), 0.75f * alpha));
    g.drawText (text, juce::Rectangle<float> (w + 6.0f, 0.0f, 80.0f, height), juce::Justification::centredLeft);
}

//==============================================================================
void OrvaneLookAndFeel::drawCardSectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    g.setFont (rubikFont (9.0f));
    g.setColour (juce::Colour (0x8cdddddd));
    g.drawText (text, area, juce::Justification::centredLeft);
}

// Draws one menu-like row: hover plate, selection dot, then text. Being disabled outranks the
// other states for the text colour and suppresses the plate, but a selected row keeps its dot. The
// jmax calls stop a very small row from producing a negative size.
void OrvaneLookAndFeel::drawCardRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                                     float hover, bool selected, bool enabled, float rightReserve)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (hover > 0.0f && enabled)
    {
        g.setColour (withAlphaAmount (juce::Colours::white, 0.055f * hover));
        g.fillRoundedRectangle (x + 4.0f, y + 1.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 5.0f);
    }
    if (selected)
    {
        g.setColour (juce::Colour (Palette::teal));
        g.fillEllipse (x + 12.0f, y + h / 2.0f - 2.0f, 4.0f, 4.0f);
    }
    const auto font = rubikFont (12.0f);
    if (! enabled)
        g.setColour (juce::Colour (0x66dddddd));
    else if (selected)
        g.setColour (juce::Colour (Palette::teal).interpolatedWith (juce::Colour (Palette::tealLight), hover));
    else
        g.setColour (juce::Colour (0xdbdddddd).interpolatedWith (juce::Colours::white, hover));
    g.setFont (font);
    // The text starts at 22, so 2 px plus the reserve stay free on the right: w 160 with a reserve
    // of 20 leaves 116 px, ending at 138. Longer text is shortened by fitText, since drawText is
    // told not to add its own ellipsis.
    const float textRoom = w - 24.0f - rightReserve;
    g.drawText (fitText (font, text, textRoom), juce::Rectangle<float> (x + 22.0f, y, textRoom, h),
                juce::Justification::centredLeft, false);
}

// Unlike a row, a link is not shortened, so the caller must give it an area wide enough for its
// text.
void OrvaneLookAndFeel::drawCardLink (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                                      float hover, juce::Justification justification)
{
    g.setFont (rubikFont (12.0f));
    g.setColour (juce::Colour (0xdbdddddd).interpolatedWith (juce::Colours::white, hover));
    g.drawText (text, area, justification, false);
}

//==============================================================================
void OrvaneLookAndFeel::insetShape (juce::Path& path, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // At h 40 rb is 20 and each bottom corner is 32 long; from h 44 on it stays 22 and 35.2. The
    // width must be at least 3.2 rb, or the two bottom curves cross.
    const float rb = juce::jmin (h / 2.0f, 22.0f); // the wide bottom corners: rb high, 1.6 rb long
    path.startNewSubPath (x + 6.0f, y);
    path.lineTo (x + w - 6.0f, y);
    path.quadraticTo (x + w, y, x + w, y + 6.0f);
    path.lineTo (x + w, y + h - rb);
    path.quadraticTo (x + w, y + h, x + w - 1.6f * rb, y + h);
    path.lineTo (x + 1.6f * rb, y + h);
    path.quadraticTo (x, y + h, x, y + h - rb);
    path.lineTo (x, y + 6.0f);
    path.quadraticTo (x, y, x + 6.0f, y);
    path.closeSubPath();
}

// Builds the panel outline, pulled inward by inset so the same call yields both the fill and a
// stroke lying inside it. When split is no further left than L - 5.5 the panel is one rounded
// rectangle starting at L - 5; otherwise it extends left to split, and that left part may hang
// lower than the right.
juce::Path OrvaneLookAndFeel::modeShapePath (float split, juce::Rectangle<float> area, float bottom, float lowerBottom,
                                             float inset)
{
    // The radius shrinks with the inset, which keeps the inner corners concentric with the outer
    // ones.
    const float c = 8.5f - inset;
    const float L = area.getX(), T = area.getY() + inset, R = area.getX() + area.getWidth() - inset;
    const float B = bottom - inset;
    juce::Path p;
    if (split >= L - 5.5f)
    {
        p.addRoundedRectangle (L - 5.0f + inset, T, area.getWidth() + 5.0f - 2.0f * inset,
                               bottom - area.getY() - 2.0f * inset, c);
        return p;
    }
    const float S = split + inset, B2 = lowerBottom - inset;
    // A lowerBottom that is not at least half a pixel deeper is ignored and the bottom stays
    // straight at B.
    const bool stepDown = B2 > B + 0.5f;
    const float Y = stepDown ? B2 : B;
    p.startNewSubPath (S + c, T);
    p.lineTo (R - c, T);
    p.quadraticTo (R, T, R, T + c);
    p.lineTo (R, B - c);
    p.quadraticTo (R, B, R - c, B);
    if (stepDown)
    {
        // The step's vertical edge faces right, so insetting moves it left. With L 100, bottom 80,
        // lowerBottom 120 and inset 0.5, the path goes to (99.5, 79.5), then down to (99.5,
        // 119.5).
        p.lineTo (L - inset, B);
        p.lineTo (L - inset, B2);
    }
    p.lineTo (S + c, Y);
    p.quadraticTo (S, Y, S, Y - c);
    p.lineTo (S, T + c);
    p.quadraticTo (S, T, S + c, T);
    p.closeSubPath();
    return p;
}

// Fills shape, shades its top and left inner edges, then strokes rim and, if given, highlight. The
// gradients are placed by area, which therefore has to match the bounds of shape.
void OrvaneLookAndFeel::drawScreen (juce::Graphics& g, const juce::Path& shape, const juce::Path& rim,
                                    juce::Rectangle<float> area, const juce::Path* highlight)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (black ((juce::uint8) 0x75));
    g.fillPath (shape);
    {
        // The clip keeps the two square shadow strips inside the rounded shape. It is undone at
        // the end of the block, so the strokes after it are not cut off at the shape's edge.
        const juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (shape);
        g.setGradientFill (vertical (black ((juce::uint8) 0x8c), y, black ((juce::uint8) 0), y + 10.0f));
        g.fillRect (juce::Rectangle<float> (x, y, w, 10.0f));
        g.setGradientFill (
            juce::ColourGradient (black ((juce::uint8) 0x38), x, 0.0f, black ((juce::uint8) 0), x + 6.0f, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (x, y, 6.0f, h));
    }
    auto rimGradient = vertical (black ((juce::uint8) 0xbf), y, white (0x1a), y + h);
    // The stop is a fraction of the gradient's length: the rim lightens over the first 35 percent,
    // then turns towards white at the bottom.
    rimGradient.addColour (0.35, black ((juce::uint8) 0x59));
    g.setGradientFill (rimGradient);
    g.strokePath (rim, juce::PathStrokeType (1.0f));
    if (highlight != nullptr)
    {
        g.setColour (juce::Colour (Palette::cream)
                         .interpolatedWith (juce::Colour (Palette::text), 0.35f)
                         .withAlpha ((juce::uint8) 0x63));
        g.strokePath (*highlight, juce::PathStrokeType (1.0f));
    }
}
