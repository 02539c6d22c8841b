/*
 * Draws a column of three cells and turns presses into parameter changes or callbacks. Words,
 * dimming and the lit state are worked out again from the selected track's parameters at every
 * paint; the component itself keeps just the hover, press and glow state. A press is recorded in
 * pressed first, then acted on, and then repainted and reported through onChanged, except where
 * slice mode is blocked or handed to onSliceModeRequest. Moving to another square or leaving the
 * column clears pressed, which brings the hover preview back.
 */
#include "ui/sample/ModeSquares.h"
#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/ParameterGesture.h"

namespace
{
using Palette = OrvaneLookAndFeel::Palette;

constexpr float kLabelSize = 8.5f;
constexpr float kLitCorner = 5.5f;
constexpr juce::uint8 kLineAlpha = 0x38; // dividers and dimmed squares
// The alpha here is zero, so the colour shows nothing until paintCell gives it kLineAlpha.
constexpr juce::uint32 kDimmedText = 0x00dddddd;
constexpr juce::uint32 kLitText = 0xff0e0e0e;
constexpr float kIconWidth = 16.0f, kIconHeight = 9.0f;

juce::Colour accentColour()
{
    return juce::Colour (Palette::cream).interpolatedWith (juce::Colour (Palette::text), 0.35f);
}

// The envelope pictogram of GATE (held flat) or 1-SHOT (a curved decay).
juce::Path envelopeIcon (juce::Rectangle<float> r, bool held)
{
    juce::Path p;
    p.startNewSubPath (r.getX(), r.getBottom());
    p.lineTo (r.getX() + 2.0f, r.getY());
    if (held)
    {
        p.lineTo (r.getRight() - 3.0f, r.getY());
        p.lineTo (r.getRight(), r.getBottom());
    }
    else
    {
        p.quadraticTo (r.getX() + 4.0f, r.getBottom(), r.getRight(), r.getBottom());
    }
    return p;
}

// A ring three quarters round with its arrow head: the sound starts over.
juce::Path loopIcon (juce::Rectangle<float> r)
{
    const float radius = r.getHeight() * 0.5f;
    const auto centre = r.getCentre();
    juce::Path p;
    // Angles run clockwise from twelve o'clock, so starting at 0.35 and ending 0.35 short of a
    // full turn leaves a gap of 0.7 radians centred at the top. The arc's last point becomes the
    // tip of the arrow head.
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.35f, juce::MathConstants<float>::twoPi - 0.35f, true);
    // The head at the arc's end, pointing on round the circle.
    const auto tip = p.getCurrentPosition();
    p.startNewSubPath (tip.x - 2.5f, tip.y - 2.0f);
    p.lineTo (tip);
    p.lineTo (tip.x + 0.5f, tip.y - 3.0f);
    return p;
}
} // namespace

// A bottom belongs to the next square: y 38.9 gives 0, y 39 gives 1, and y 116 gives -1. The
// bottoms must stay in rising order, because the first one below y wins.
int ModeSquares::squareAt (float y)
{
    if (y < 0.0f)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (y < (float) kSquareBottoms[i])
            return i;
    return -1;
}

int ModeSquares::selectedTrack() const { return processor != nullptr ? processor->getInstrumentType() : -1; }

bool ModeSquares::param (const char* name) const
{
    if (processor == nullptr)
        return false;
    // The track index is appended to the name, so "gate" on track 2 reads "gate2". Values above
    // 0.5 count as on.
    return rawParameter (processor->parameters, name + juce::String (selectedTrack())) > 0.5f;
}

void ModeSquares::flip (const juce::String& id)
{
    if (processor == nullptr)
        return;
    // The lookup also serves as the existence check, so an unknown id leaves before any gesture is
    // made. The new value is written as exactly 0 or 1, whatever the old one was.
    const auto* value = processor->parameters.getRawParameterValue (id);
    if (value == nullptr)
        return;
    setParameterWithGesture (processor->parameters, id, value->load (std::memory_order_relaxed) > 0.5f ? 0.0f : 1.0f);
}

juce::String ModeSquares::label (int index) const
{
    switch (index)
    {
        case 0:
        {
            // The comparison acts as an exclusive or that inverts the word while a preview is due.
            // With gate on, hovering gives true != true, so "1-SHOT" shows. The press turns gate
            // off and sets pressed to 0, which ends the preview: false != false still reads
            // "1-SHOT", so the word doesn't jump under the pointer.
            const bool gated = param ("gate") != (hover == 0 && pressed != 0);
            return gated ? "GATE" : "1-SHOT";
        }
        case 1:
        {
            // While slicing is blocked the word stays LOOP whatever sliceMode holds, and hovering
            // doesn't promise a change that a press would refuse.
            if (blocked())
                return "LOOP";
            const bool sliced = param ("sliceMode") != (hover == 1 && pressed != 1);
            return sliced ? "SLICE" : "LOOP";
        }
        default:
            return "CHROM";
    }
}

// A dimmed square is one whose press has no effect on its own setting: LOOP or SLICE while slicing
// is blocked, CHROM while the track is in slice mode.
bool ModeSquares::dimmed (int index) const
{
    if (index == 1)
        return blocked();
    if (index == 2)
        return param ("sliceMode");
    return false;
}

// Only the third square can be lit, and dimming wins: chromatic play that is still on does not
// light the square in slice mode.
bool ModeSquares::lit (int index) const
{
    return index == 2 && ! dimmed (2) && isChromatic != nullptr && isChromatic();
}

//==============================================================================
void ModeSquares::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;
    const auto line = accentColour().withAlpha (kLineAlpha);
    g.setColour (line);
    // Dividers between the squares and a rule down their right edge.
    g.fillRect (3.0f, (float) kSquareBottoms[0], 32.0f, 1.0f);
    g.fillRect (3.0f, (float) kSquareBottoms[1], 32.0f, 1.0f);
    g.fillRect (38.0f, 3.0f, 1.0f, 110.0f);
    if (getHeight() > kSquareBottoms[2])
    {
        // The expanded sample area: close the squares and carry the rule down beside it.
        g.fillRect (3.0f, 115.0f, 35.0f, 1.0f);
        // Continues the rule from y 113, where the fixed part above ends, down to 3 units short of
        // the component's bottom.
        g.fillRect (38.0f, 113.0f, 1.0f, (float) getHeight() - 3.0f - 113.0f);
    }

    // Carrying the last bottom over as the next top makes the painted cells cover the same ranges
    // as squareAt: 0 to 39, 39 to 77 and 77 to 116.
    float top = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float bottom = (float) kSquareBottoms[i];
        paintCell (g, i, { 0.0f, top, (float) kColumnWidth, bottom - top }, glow[i]);
        top = bottom;
    }
}

void ModeSquares::paintCell (juce::Graphics& g, int index, juce::Rectangle<float> area, float glowAmount)
{
    const auto accent = accentColour();
    const bool isLit = lit (index);
    // The dimmed case is tested first, then dark ink for a lit cell, which is filled with the
    // accent colour. An ordinary cell follows its glow: opacity runs from 0.6 at glow 0 to 1.0 at
    // glow 1, while the colour moves up to 45 percent towards the bright text.
    juce::Colour ink;
    if (dimmed (index))
        ink = juce::Colour (kDimmedText).withAlpha (kLineAlpha);
    else if (isLit)
        ink = juce::Colour (kLitText);
    else
        ink = accent.interpolatedWith (juce::Colour (Palette::textBright), 0.45f * glowAmount)
                  .withAlpha (0.6f + 0.4f * glowAmount);

    if (isLit)
    {
        g.setColour (accent);
        g.fillRoundedRectangle (area.reduced (4.0f, 3.5f), kLitCorner);
    }

    // Fetched once and used for both icon and text, so the two agree, also during a hover preview.
    const auto word = label (index);
    const auto icon = juce::Rectangle<float> (area.getCentreX() - kIconWidth * 0.5f, area.getY() + 9.0f, kIconWidth,
                                              kIconHeight);
    g.setColour (ink);
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (index == 0)
    {
        g.strokePath (envelopeIcon (icon, word == "GATE"), stroke);
    }
    else if (index == 1 && word == "SLICE")
    {
        // The offsets are bar centres, hence the extra half unit to the left for bars one unit
        // wide.
        for (float x : { -5.0f, 0.0f, 5.0f })
            g.fillRect (icon.getCentreX() + x - 0.5f, icon.getY(), 1.0f, icon.getHeight());
    }
    else if (index == 1)
    {
        g.strokePath (loopIcon (icon), stroke);
    }
    else
    {
        // A boxed row of keys.
        const auto keys = icon.withSizeKeepingCentre (12.0f, icon.getHeight());
        g.drawRoundedRectangle (keys, 1.5f, 1.0f);
        for (float x : { 4.0f, 8.0f })
            g.fillRect (keys.getX() + x - 0.5f, keys.getY(), 1.0f, keys.getHeight() * 0.6f);
    }

    g.setFont (OrvaneLookAndFeel::rubikFont (kLabelSize));
    g.drawText (word, area.withTop (icon.getBottom() + 3.0f).withHeight (11.0f), juce::Justification::centred, false);
}

//==============================================================================
void ModeSquares::mouseMove (const juce::MouseEvent& e)
{
    const int over = squareAt (e.position.y);
    bool changed = over != hover;
    hover = over;
    // Leaving the pressed square ends its exemption from the preview, so coming back to it shows
    // the opposite word again. Movement within the square keeps it.
    if (over != pressed && pressed != -1)
    {
        pressed = -1;
        changed = true;
    }
    if (changed)
        repaint();
}

void ModeSquares::mouseExit (const juce::MouseEvent&)
{
    if (hover == -1 && pressed == -1)
        return;
    hover = pressed = -1;
    repaint();
}

void ModeSquares::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int square = squareAt (e.position.y);
    const int t = selectedTrack();
    switch (square)
    {
        case 0:
            // Set before the flip, so that a repaint during the parameter change already shows the
            // new word and not a preview of the next one.
            pressed = 0;
            flip ("gate" + juce::String (t));
            break;
        case 1:
            pressed = 1;
            if (blocked())
                return; // a live FM sound cannot be sliced
            // Passes on the wanted state, the opposite of the current one, and returns without
            // onChanged, since no parameter has changed here.
            if (onSliceModeRequest)
            {
                // Slice mode changes only through the prompt's answer.
                repaint();
                onSliceModeRequest (! param ("sliceMode"));
                return;
            }
            // Reached when no request callback is set; the parameter is then switched directly.
            flip ("sliceMode" + juce::String (t));
            break;
        case 2:
            pressed = 2;
            // In slice mode the chromatic toggle is skipped, yet the press still ends in the
            // repaint and onChanged below.
            if (! param ("sliceMode"))
                if (onToggleChromatic)
                    onToggleChromatic();
            break;
        default:
            return;
    }
    repaint();
    if (onChanged)
        onChanged();
}
