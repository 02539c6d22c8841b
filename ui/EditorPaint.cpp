#include "ui/PluginEditor.h"

// What lies behind the controls: the window's dark gradient and, in design space, the mode screen, the
// picker's recessed display that widens into the drawer as it opens, with the lit row of the current mode.

namespace
{
// Row outlines of the mode picker, top to bottom, and the modes that light them.
struct PickerRow
{
    float top, height;
    juce::uint32 lit, unlit;
};
const PickerRow kPickerRows[] = {
    { 6.5f, 14.0f, 0xe6e4d7ba, 0x59e4d7ba },   // SAMPLE
    { 28.5f, 16.0f, 0xe63aaebf, 0x593aaebf },  // RESYNTHESIS
    { 52.5f, 16.0f, 0xe6ffa000, 0x59ffa000 },  // EFFECTS
    { 76.5f, 13.0f, 0xe6ff3d5a, 0x59ff3d5a },  // MASTER
};
constexpr juce::uint32 kDivider = 0x63e4d7ba;  // the picker's cream at alpha 0x63
constexpr juce::uint32 kBackgroundTop = 0xff131416, kBackgroundBottom = 0xff0b0b0d;

int rowOfMode (int mode)
{
    if (mode <= 0)
        return 0;
    if (mode >= 3)
        return 3;
    return mode == 2 ? 1 : 2;
}
} // namespace

void KelvoEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (kBackgroundTop), 0.0f, 0.0f, juce::Colour (kBackgroundBottom),
                                             0.0f, (float) getHeight(), false));
    g.fillAll();

    const juce::Graphics::ScopedSaveState design (g);
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / (float) kDesignWidth,
                                                  (float) getHeight() / (float) kDesignHeight));
    paintModeScreen (g);
}

void KelvoEditor::paintModeScreen (juce::Graphics& g)
{
    const auto& p = pickerArea;
    const float a = drawerAmount;
    const float split = sendsPanel.getX() + 200.0f * (1.0f - a);
    const float pickerHeight = p.getHeight();
    const float openHeight = juce::jmax (pickerHeight + (drawerContentHeight() - pickerHeight) * a, pickerHeight);
    const float pickerBottom = p.getY() + pickerHeight, drawerBottom = p.getY() + openHeight;

    const auto clip = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 2.5f);
    const auto outer = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 0.0f);
    const auto inner = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 0.5f);
    const float left = juce::jmin (p.getX() - 5.0f, split);
    OrvaneLookAndFeel::drawScreen (g, outer, inner, { left, p.getY(), p.getRight() - left, juce::jmax (openHeight, 96.0f) },
                                   &clip);

    const int litRow = rowOfMode (modePicker.current);
    for (int row = 0; row < 4; ++row)
    {
        const auto& r = kPickerRows[row];
        g.setColour (juce::Colour (row == litRow ? r.lit : r.unlit));
        g.drawRoundedRectangle (p.getX() + 1.5f, p.getY() + r.top, p.getWidth() - 8.0f, r.height, 2.0f, 1.0f);
    }
    g.setColour (juce::Colour (kDivider));
    for (int k = 1; k <= 3; ++k)
        g.fillRect (juce::Rectangle<float> (p.getX() - 2.0f, p.getY() + 24.0f * (float) k, p.getWidth() - 1.0f, 1.0f));
    if (p.getX() - 5.5f > split)
        g.fillRect (juce::Rectangle<float> (p.getX() - 3.0f, p.getY() + 3.0f, 1.0f, 90.0f));
}
