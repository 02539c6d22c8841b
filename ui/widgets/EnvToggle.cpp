/*
 * Draws two words and turns presses into changes of enabled and selected. mouseDown updates that
 * state first, then calls onEnable if a half was switched, repaints, and calls onSelect last, so
 * both callbacks see the new state.
 */
#include "ui/widgets/EnvToggle.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
using Palette = OrvaneLookAndFeel::Palette;
const juce::Colour kOnText (0xff0e0e0e);
constexpr float kParentMargin = 4.0f; // the editor's tab behind the toggle reaches this far above and below
} // namespace

void EnvToggle::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const char* words[2] = { "AMP", "PITCH" };
    for (int half = 0; half < 2; ++half)
    {
        // The raised, shortened box centres the words 2.5 pixels above the component's middle.
        const juce::Rectangle<float> area (half == 0 ? 0.0f : w * 0.5f, -2.0f, w * 0.5f, h - 1.0f);
        // Bold follows enabled, not selected, so both words can be bold at once.
        if (enabled[half])
        {
            g.setFont (OrvaneLookAndFeel::rubikBoldFont (9.0f));
            g.setColour (kOnText);
        }
        else
        {
            const float hover = hovered == half ? 1.0f : 0.0f;
            g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
            g.setColour (juce::Colour (Palette::cream)
                             .interpolatedWith (juce::Colour (Palette::text), 0.35f)
                             .interpolatedWith (juce::Colour (Palette::textBright), 0.45f * hover)
                             .withAlpha (0.6f + 0.4f * hover));
        }
        g.drawText (words[half], area, juce::Justification::centred, false);
    }
}

void EnvToggle::mouseMove (const juce::MouseEvent& e)
{
    // The midpoint counts as the right half: at width 60, x = 30 gives 1.
    const int half = e.position.x >= (float) getWidth() * 0.5f ? 1 : 0;
    if (half != hovered)
    {
        hovered = half;
        repaint();
    }
}

void EnvToggle::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void EnvToggle::mouseDown (const juce::MouseEvent& e)
{
    const int half = e.position.x >= (float) getWidth() * 0.5f ? 1 : 0;
    if (! enabled[half])
    {
        enabled[half] = true;
        selected = half;
        if (onEnable != nullptr)
            onEnable (half, true);
    }
    else if (selected == half)
    {
        enabled[half] = false;
        // The selection empties even if the other half is still on; a press there then selects it
        // without calling onEnable.
        selected = -1;
        if (onEnable != nullptr)
            onEnable (half, false);
    }
    else
    {
        selected = half;
    }
    repaint();
    // The toggle's own repaint stops at its bounds, so the parent redraws an area 4 pixels taller
    // at each end, where its tab shows.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds().expanded (0, (int) kParentMargin));
    if (onSelect != nullptr)
        onSelect (selected);
}
