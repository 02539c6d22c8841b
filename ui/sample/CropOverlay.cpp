/*
 * Maps a 30-second window onto a 480-pixel strip and back: start becomes a box position for
 * painting, and a pointer position becomes a new start. A press on the strip begins a drag,
 * further moves go through dragTo, and the release reports the result. The two buttons act on
 * release and share the codes of keyAt with the hover highlight. While lows is empty, dragging and
 * confirming are refused and only cancelling works.
 */
#include "ui/sample/CropOverlay.h"
#include "ui/OrvaneLookAndFeel.h"
#include <cmath>

namespace
{
constexpr float kStripLeft = 60.0f, kStripWidth = 480.0f;
constexpr float kBoxTop = 212.0f, kBoxHeight = 84.0f;
constexpr float kMinBoxWidth = 10.0f;
// The centre is the middle of the box, 212 + 84 / 2, so full-scale bars run from 216 to 292 and
// stay just inside it.
constexpr float kCentreY = 254.0f, kUnitHeight = 38.0f; // one unit of overview amplitude
constexpr int kBars = 192;
// 192 bars at this pitch fill the 480 pixels of the strip exactly.
constexpr float kBarPitch = 2.5f, kBarWidth = 1.4f;
constexpr float kLabelRow = 304.0f, kLabelHeight = 12.0f, kLabelWidth = 90.0f;
constexpr float kSplitLabelsFrom = 110.0f; // narrower boxes share one centred label

const juce::Colour kCream { 0xffe8d4a8 }, kText { 0xffdddddd }, kLight { 0xffececec };

juce::Colour accent() { return kCream.interpolatedWith (kText, 0.35f); }
} // namespace

// Return and Escape reach keyPressed only while the overlay can hold the focus.
CropOverlay::CropOverlay() { setWantsKeyboardFocus (true); }
CropOverlay::~CropOverlay() = default;

float CropOverlay::boxWidth() const
{
    // A 120-second file gives 30 / 120 * 480 = 120 pixels. A 30-minute file would give 8, so the
    // minimum below keeps the box wide enough to grab. A length of 0 fills the strip instead of
    // dividing by zero.
    const float w = seconds > 0.0 ? (float) (kWindowSeconds / seconds) * kStripWidth : kStripWidth;
    return std::max (w, kMinBoxWidth);
}

float CropOverlay::boxLeft() const
{
    const float x = seconds > 0.0 ? kStripLeft + (float) (start / seconds) * kStripWidth : kStripLeft;
    // A box at its minimum width covers more than its share of time. In a 30-minute file the
    // latest start, 1770 seconds, would put the left edge at 532 and the right one beyond the
    // strip; this holds it at 530.
    return std::min (x, kStripLeft + kStripWidth - boxWidth());
}

void CropOverlay::clear()
{
    lows.clear();
    highs.clear();
    // With the drag ended here, a release that arrives later does not report a start through
    // onChange.
    dragging = false;
}

juce::String CropOverlay::timeText (double s) { return juce::String (s, s < 10.0 ? 2 : 1); }

int CropOverlay::keyAt (juce::Point<float> p) const
{
    if (addButton().contains (p))
        return 1;
    if (cancelLink().contains (p))
        return 2;
    return 0;
}

void CropOverlay::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    const int key = keyAt (e.position);
    if (key != hover)
    {
        hover = key;
        repaint();
    }
}

void CropOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hover != 0)
    {
        hover = 0;
        repaint();
    }
}

void CropOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (lows.empty() || ! strip().contains (e.position))
        return;
    const float x0 = boxLeft(), w = boxWidth();
    // Inside the box, the grabbed point stays under the pointer. Elsewhere on the strip, half the
    // width centres the box on the pointer at once, since dragTo runs on the press as well.
    grabOffset = e.position.x >= x0 && e.position.x <= x0 + w ? e.position.x - x0 : w / 2.0f;
    dragging = true;
    dragTo (e.position.x);
}

void CropOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragTo (e.position.x);
}

void CropOverlay::dragTo (float x)
{
    const double latest = std::max (seconds - kWindowSeconds, 0.0);
    // With 120 seconds, a grab offset of 10 and the pointer at 250, (250 - 10 - 60) / 480 * 120
    // gives a start of 45, within the limits 0 and 90. A file shorter than the window can only
    // start at 0.
    start = juce::jlimit (0.0, latest, (double) ((x - grabOffset - kStripLeft) / kStripWidth) * seconds);
    repaint();
}

void CropOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        // A release that ends a drag returns early, so it presses no button even when it lands on
        // one. A press without movement counts as a placement too and reports its start.
        dragging = false;
        repaint();
        if (onChange)
            onChange (start);
        return;
    }
    const int key = keyAt (e.position);
    if (key == 1 && ! lows.empty() && onConfirm)
        onConfirm (start);
    else if (key == 2 && onCancel)
        onCancel();
}

bool CropOverlay::keyPressed (const juce::KeyPress& key)
{
    // Unhandled keys return false, which lets JUCE offer them to the parent components; shortcuts
    // with a modifier pass through this way.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (lows.empty())
            return false; // nothing to add while the file is read
        if (onConfirm)
            onConfirm (start);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onCancel)
            onCancel();
        return true;
    }
    return false;
}

void CropOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (card(), 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (card().reduced (0.5f), 5.5f, 1.0f);

    g.setFont (OrvaneLookAndFeel::rubikFont (12.0f));
    g.setColour (kText);
    g.drawText ("CHOOSE 30 SECONDS", juce::Rectangle<float> (60, 164, 480, 16), juce::Justification::centredLeft);

    juce::String fileLine = title;
    if (seconds > 0.0)
        fileLine << juce::String::fromUTF8 ("  \xc2\xb7  ") << timeText (seconds) << " s";
    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    g.setColour (juce::Colour (0x9edddddd));
    g.drawText (fileLine, juce::Rectangle<float> (60, 182, 480, 14), juce::Justification::centredLeft);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x52));
    g.fillRoundedRectangle (strip(), 6.0f);

    const juce::Colour base = accent();
    if (lows.empty())
    {
        g.setColour (juce::Colour (0x7adddddd));
        g.drawText ("READING" + juce::String::fromUTF8 ("\xe2\x80\xa6"), juce::Rectangle<float> (60, 212, 480, 84),
                    juce::Justification::centred);
    }
    else
    {
        const float x0 = boxLeft(), w = boxWidth();
        // The shorter of the two lists bounds the columns, so neither is read past its end.
        const int n = (int) std::min (lows.size(), highs.size());
        for (int i = 0; i < kBars; ++i)
        {
            // Bar i covers the columns from i / 192 to (i + 1) / 192 of the list: five each for
            // 960 columns. With fewer columns than bars, last is raised to first + 1 and
            // neighbouring bars repeat a column instead of going blank.
            const int first = std::min ((int) std::floor ((double) i / kBars * n), n);
            const int last = std::min (std::max ((int) std::floor ((double) (i + 1) / kBars * n), first + 1), n);
            // Starting slightly either side of zero keeps silence visible as a thin centre line;
            // the height is at least one pixel in any case.
            float low = -0.006f, high = 0.006f;
            for (int c = first; c < last; ++c)
            {
                low = std::min (low, lows[(size_t) c]);
                high = std::max (high, highs[(size_t) c]);
            }
            // The 0.55 is half of the pitch left over by the bar, (2.5 - 1.4) / 2, which centres
            // the bar in its slot.
            const float x = kStripLeft + kBarPitch * (float) i + 0.55f;
            const bool inBox = x < x0 + w && x + kBarWidth > x0;
            g.setColour (juce::Colour (inBox ? 0xe6dddddd : 0x38dddddd));
            g.fillRoundedRectangle (x, kCentreY - high * kUnitHeight, kBarWidth,
                                    std::max ((high - low) * kUnitHeight, 1.0f), 0.7f);
        }

        auto c = base;
        if (dragging)
            c = c.interpolatedWith (kLight, 0.3f);
        g.setColour (c.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (x0, kBoxTop, w, kBoxHeight, 3.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0xe6));
        g.drawRoundedRectangle (x0 + 0.5f, kBoxTop + 0.5f, std::max (w - 1.0f, 0.0f), kBoxHeight - 1.0f, 3.0f, 1.0f);

        g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
        g.setColour (dragging ? c : juce::Colour (0xa8dddddd));
        const auto from = timeText (start) + " s";
        const auto to = timeText (std::min (start + kWindowSeconds, seconds)) + " s";
        // A 120-second file has a box 120 pixels wide and gets a label at each edge; a 240-second
        // one has 60 pixels, where two labels would collide.
        if (w >= kSplitLabelsFrom)
        {
            g.drawText (from, juce::Rectangle<float> (x0, kLabelRow, kLabelWidth, kLabelHeight),
                        juce::Justification::centredLeft);
            g.drawText (to, juce::Rectangle<float> (x0 + w - kLabelWidth, kLabelRow, kLabelWidth, kLabelHeight),
                        juce::Justification::centredRight);
        }
        else
        {
            // The shared label is 120 wide, so a left edge between 60 and 420 keeps it within the
            // strip even when the box sits at an end.
            const float x = juce::jlimit (60.0f, 420.0f, x0 + w / 2.0f - 60.0f);
            g.drawText (from + juce::String::fromUTF8 (" \xe2\x80\x93 ") + to,
                        juce::Rectangle<float> (x, kLabelRow, 120.0f, kLabelHeight), juce::Justification::centred);
        }
    }

    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    g.setColour (juce::Colour (0xa8dddddd));
    g.drawText ("Drag the box to the part you want to keep.", juce::Rectangle<float> (60, 326, 260, 26),
                juce::Justification::centredLeft);

    auto button = base;
    // Dimmed while there is nothing to add, and the hover tint is skipped too, matching the
    // release that mouseUp ignores.
    if (lows.empty())
        button = button.withAlpha ((juce::uint8) 0x4c);
    else if (hover == 1)
        button = button.interpolatedWith (kLight, 0.25f);
    g.setColour (button);
    g.fillRoundedRectangle (addButton(), 3.0f);
    g.setFont (OrvaneLookAndFeel::rubikFont (12.0f));
    g.setColour (juce::Colour (0xff0e0e0e));
    g.drawText ("ADD TO " + slotTitle, addButton(), juce::Justification::centred);

    OrvaneLookAndFeel::drawCardLink (g, cancelLink(), "CANCEL", hover == 2 ? 1.0f : 0.0f, juce::Justification::centred);
}
