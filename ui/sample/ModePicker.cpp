/*
 * Draws four text rows and turns a pointer position into a mode number. Painting, hover and
 * presses share one table, and modeAt is the single way from a position to a mode, so what lights
 * up is also what a press chooses. A press outside the rows or on the current mode is ignored.
 */
#include "ui/sample/ModePicker.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
struct Row
{
    const char* label;
    int mode;
    juce::Rectangle<float> textBox; // y and height; the width is the picker's
};
// The table order is the order on screen, and the row index differs from the mode: a press at y 30
// gives row 30 / 24 = 1, which is mode 2.
const Row kRowTable[] = {
    { "SAMPLE", 0, { 0.0f, 3.0f, 0.0f, 21.0f } },
    { "RESYNTHESIS", 2, { 0.0f, 25.0f, 0.0f, 23.0f } },
    { "EFFECTS", 1, { 0.0f, 49.0f, 0.0f, 23.0f } },
    { "MASTER", 3, { 0.0f, 73.0f, 0.0f, 20.0f } },
};
} // namespace

int ModePicker::modeAt (juce::Point<int> position) const
{
    // Must come before the division: y -5 would divide to row 0 and hit the first mode. With y at
    // most 95 the index ends at 3, the last entry.
    if (position.x < 0 || position.x >= getWidth() || position.y < 0 || position.y >= kRows * kRowHeight)
        return -1;
    return kRowTable[position.y / kRowHeight].mode;
}

void ModePicker::paint (juce::Graphics& g)
{
    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    for (const auto& row : kRowTable)
    {
        g.setColour (juce::Colour (row.mode == hover ? 0xf2dddddd : OrvaneLookAndFeel::Palette::labelRest));
        g.drawText (row.label, row.textBox.withWidth ((float) getWidth()), juce::Justification::centred, false);
    }
}

void ModePicker::mouseMove (const juce::MouseEvent& e)
{
    const int over = modeAt (e.getPosition());
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void ModePicker::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void ModePicker::mouseDown (const juce::MouseEvent& e)
{
    const int chosen = modeAt (e.getPosition());
    if (chosen < 0 || chosen == current)
        return;
    // Set before the callback, so a listener that reads current already sees the new mode.
    current = chosen;
    repaint();
    if (onModeChanged)
        onModeChanged (chosen);
}
