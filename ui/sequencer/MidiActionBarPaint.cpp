/*
 * Draws the five icons and one line of text from the gesture state and the eased hover amounts,
 * changing none of them. paint gives each icon its centre from iconCentreX, while the vertical
 * positions are fixed numbers, so the drawing does not follow the component's height. Icons that
 * are dragged for an amount turn into a level display while they are in use. The text goes last
 * and shows either the clear question or the hover label, never both.
 */
#include "ui/sequencer/MidiActionBar.h"
#include "ui/OrvaneLookAndFeel.h"
#include <cmath>

// The bar's icons and its text line. The bar draws no background: it lies on the sequencer panel.

namespace
{
const juce::Colour kText (0xffdddddd), kCream (0xffe8d4a8), kPressed (0xffececec), kWarning (0xffdd4444),
    kFillLit (0xffffa000), kMeterTrack (0x2edddddd), kPanTrack (0x8cdddddd), kPanLevel (0xffecdcb9);
constexpr juce::uint8 kIdleAlpha = 0x61;
constexpr float kLine = 1.6f, kFillLine = 1.92f;
constexpr float kRightEdge = 584.0f; // a label never runs past this x
constexpr float kTextHeight = 12.0f, kTextBox = 14.0f;
constexpr float kLabelOpacity = 0.86f;
const char* const kClearQuestion = "CLEAR THIS TRACK'S STEPS AND AUTOMATION?";

juce::PathStrokeType stroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// A meter: a track of full height and the level over it from the bottom.
void paintMeter (juce::Graphics& g, float cx, float level, juce::Colour track, juce::Colour fill)
{
    // The level is expected in 0 to 1. At 0.5 the fill is 14 high and starts at 25 + 28 - 14 = 39,
    // so it ends at 53 with the track. Level 0 draws the track alone.
    constexpr float kTop = 25.0f, kHeight = 28.0f, kWidth = 7.0f, kCorner = 3.0f;
    g.setColour (track);
    g.fillRoundedRectangle (cx - kWidth / 2.0f, kTop, kWidth, kHeight, kCorner);
    if (level > 0.0f)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (cx - kWidth / 2.0f, kTop + kHeight - kHeight * level, kWidth, kHeight * level, kCorner);
    }
}
} // namespace

// With hover 0 this is a text and cream mix at alpha 0x61, about 38 percent; with hover 1 it is
// the opaque text colour. Alpha and hue are eased together.
juce::Colour MidiActionBar::idleInk (float hover)
{
    return kText.interpolatedWith (kCream, 0.4f).withAlpha (kIdleAlpha).interpolatedWith (kText, hover);
}

// Only the box's centre x is used; the heights 24 and 54 are fixed. paintScale strokes this path
// and also clips its fill with it, so outline and fill keep the same shape.
juce::Path MidiActionBar::scaleTriangle (juce::Rectangle<float> box)
{
    // Each corner is cut this far along both edges and rounded with the corner as the curve's control point.
    constexpr float kCut = 5.4f;
    const float cx = box.getCentreX();
    const juce::Point<float> corners[] = { { cx, 24.0f }, { cx + 15.0f, 54.0f }, { cx - 15.0f, 54.0f } };
    // Returns the point kCut away from one corner on the way to another. The slanted edges are
    // about 33.5 long and the base 30, so two cuts of 5.4 leave a straight piece on each edge.
    const auto towards = [] (juce::Point<float> from, juce::Point<float> to)
    { return from + (to - from) * (kCut / from.getDistanceFrom (to)); };

    juce::Path p;
    for (int i = 0; i < 3; ++i)
    {
        // Index (i + 2) % 3 is the previous corner and wraps without going negative: for i = 0 it
        // gives corner 2.
        const auto corner = corners[i], before = corners[(i + 2) % 3], after = corners[(i + 1) % 3];
        const auto in = towards (corner, before), out = towards (corner, after);
        if (i == 0)
            p.startNewSubPath (in);
        else
            p.lineTo (in);
        p.quadraticTo (corner, out);
    }
    // Draws the last straight edge, from the lower left corner back up to the start beside the
    // apex.
    p.closeSubPath();
    return p;
}

void MidiActionBar::paint (juce::Graphics& g)
{
    paintClear (g, iconCentreX (clearPattern));
    paintFill (g, iconCentreX (toggleFill));
    paintVelocityDice (g, iconCentreX (randomVelocity));
    paintScale (g, iconCentreX (scaleVelocity));
    paintPan (g, iconCentreX (pan));
    paintText (g);
}

void MidiActionBar::paintClear (juce::Graphics& g, float cx) const
{
    constexpr float kRadius = 15.5f;
    // Stays red after the release while the question is pending, not only during the press.
    const bool red = pressedAction == clearPattern || clearArmed;
    g.setColour (red ? kWarning : idleInk (hoverAmounts[clearPattern]));

    // A circular arrow: its head at the upper left, the arc from there clockwise round to nine o'clock.
    juce::Path p;
    p.startNewSubPath (cx - kRadius, 23.5f);
    p.lineTo (cx - kRadius, 32.11f);
    p.lineTo (cx - 6.89f, 32.11f);
    p.startNewSubPath (cx - kRadius, 32.11f);
    // Angles run clockwise from twelve o'clock. The start is about -47 degrees and the end 270, a
    // sweep of some 317 degrees. Passing false continues the current subpath, which joins the
    // corner of the head to the arc with a short line.
    p.addCentredArc (cx, kIconCentreY, kRadius, kRadius, 0.0f, std::atan2 (-6.74f, 6.26f),
                     juce::MathConstants<float>::pi * 1.5f, false);
    g.strokePath (p, stroke (kLine));
}

void MidiActionBar::paintFill (juce::Graphics& g, float cx) const
{
    const float h = hoverAmounts[toggleFill];
    // A playing fill outranks the pressed look, so pressing the lit icon does not change its
    // colour.
    if (fillLit)
        g.setColour (kFillLit.brighter (0.15f * h));
    else if (pressedAction == toggleFill)
        g.setColour (kPressed);
    else
        g.setColour (idleInk (h));

    // Four bars, each on the physical pixel grid so they stay equally sharp.
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float xl = cx - 14.54f, xr = cx + 14.54f;
    juce::Path p;
    for (int k = 0; k < 4; ++k)
    {
        // Rounds in physical pixels and converts back. With the centre at 334 and a scale of 1,
        // the bars at 319.46, 329.15, 338.85 and 348.54 land on 319, 329, 339 and 349.
        const float x = std::round ((xl + (float) k * (xr - xl) / 3.0f) * scale) / scale;
        p.startNewSubPath (x, 24.46f);
        p.lineTo (x, 53.54f);
    }
    g.strokePath (p, stroke (kFillLine));
}

void MidiActionBar::paintVelocityDice (juce::Graphics& g, float cx) const
{
    // Hovering is enough to show the meter, which then displays the amount kept from the last
    // gesture.
    if (velocityDragging || hoverAction == randomVelocity)
    {
        paintMeter (g, cx, velocityAmount, kMeterTrack, kText);
        return;
    }
    // A die showing five.
    constexpr float kHalf = 15.5f, kCorner = 5.58f, kDot = 6.2f, kPip = 7.44f;
    g.setColour (idleInk (hoverAmounts[randomVelocity]));
    g.drawRoundedRectangle (cx - kHalf, kIconCentreY - kHalf, 2.0f * kHalf, 2.0f * kHalf, kCorner, kLine);
    const juce::Point<float> pips[] = {
        { -kPip, -kPip }, { kPip, -kPip }, { 0.0f, 0.0f }, { -kPip, kPip }, { kPip, kPip }
    };
    for (auto pip : pips)
        g.fillEllipse (cx + pip.x - kDot / 2.0f, kIconCentreY + pip.y - kDot / 2.0f, kDot, kDot);
}

void MidiActionBar::paintScale (juce::Graphics& g, float cx) const
{
    // Built from the icon's bounds, whose centre is the same x as cx, so the fill below lines up
    // with it.
    const auto triangle = scaleTriangle (iconBounds (scaleVelocity));
    if (! (scaleDragging || hoverAction == scaleVelocity))
    {
        g.setColour (idleInk (hoverAmounts[scaleVelocity]));
        g.strokePath (triangle, stroke (kLine));
        return;
    }
    g.setColour (kText);
    g.strokePath (triangle, stroke (kLine));

    // The level a raises the fill (0.3 at rest), the tilt b lowers one side.
    const float a = scaleAmounts[0], b = scaleAmounts[1];
    // The two ranges meet at 0.3, so the level does not jump when a changes sign: a = 1 fills the
    // triangle, a = 0.5 gives 0.65, a = -0.5 gives 0.15 and a = -1 empties it.
    const float level = a >= 0.0f ? 0.3f + 0.7f * a : 0.3f * (a + 1.0f);
    // A positive tilt lowers the left side, a negative one the right. With a = 0 and b = 0.5 the
    // top edge runs from 49.5 on the left to 45 on the right.
    const float left = b > 0.0f ? 1.0f - b : 1.0f, right = b < 0.0f ? 1.0f + b : 1.0f;
    juce::Path fill;
    // The shape reaches 2 units past the triangle at the sides and below, leaving the clip to form
    // its edges.
    fill.startNewSubPath (cx - 17.0f, 56.0f);
    fill.lineTo (cx - 17.0f, 54.0f - left * level * 30.0f);
    fill.lineTo (cx + 17.0f, 54.0f - right * level * 30.0f);
    fill.lineTo (cx + 17.0f, 56.0f);
    fill.closeSubPath();
    // Restores the clip on leaving; without it the pan icon and the text painted next would be cut
    // to the triangle.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (triangle);
    g.fillPath (fill);
}

void MidiActionBar::paintPan (juce::Graphics& g, float cx) const
{
    // The meter stays for as long as the lane is open; after a drag it shows 0, since mouseUp
    // resets panAmount.
    if (panLaneShown || panDragged)
    {
        paintMeter (g, cx, panAmount, kPanTrack, kPanLevel);
        return;
    }
    constexpr float kDiameter = 30.0f, kOffset = 7.5f;
    g.setColour (idleInk (hoverAmounts[pan]));
    // Two circles of 30 set 15 apart span 45, the ink width of this slot.
    for (float dx : { -kOffset, kOffset })
        g.drawEllipse (cx + dx - kDiameter / 2.0f, kIconCentreY - kDiameter / 2.0f, kDiameter, kDiameter, kLine);
}

void MidiActionBar::paintText (juce::Graphics& g) const
{
    juce::String text;
    juce::Colour colour;
    float centre = 0.0f;
    // The question comes before the hover label and is not faded by labelAlpha.
    if (clearArmed)
    {
        text = kClearQuestion;
        colour = kWarning;
        centre = iconCentreX (clearPattern);
    }
    else if (labelAction >= 0 && labelAction < kNumActions && labelAlpha > 0.0f && ! velocityDragging &&
             ! scaleDragging && ! panDragged)
    {
        // A lit fill icon shows no label at all.
        if (labelAction == toggleFill && fillLit)
            return;
        text = labelAction == pan && panLaneShown ? "RANDOMIZE PAN" : kLabels[labelAction];
        colour = kText.withAlpha (kLabelOpacity * labelAlpha);
        centre = iconCentreX (labelAction);
    }
    else
    {
        return;
    }

    const auto font = OrvaneLookAndFeel::rubikFont (kTextHeight);
    const float w = std::ceil (OrvaneLookAndFeel::textWidth (font, text)) + 2.0f;
    // Centred under the icon's x unless that would pass the right edge. For CLEAR PATTERN at 558,
    // a text 100 wide would start at 508, but 584 - 100 moves it to 484.
    const float x = std::min (std::round (centre - w / 2.0f), kRightEdge - w);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, w, kTextBox), juce::Justification::centred, false);
}
