/*
 * Cross-fades between a dot and a cross according to the hover amount, with the armed state
 * overriding it.
 */
#include "ui/widgets/LockDot.h"
#include "ui/OrvaneLookAndFeel.h"

void LockDot::paint (juce::Graphics& g)
{
    const juce::Colour amber (OrvaneLookAndFeel::Palette::amber);
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    float h = 1.0f;
    // Armed leaves h at 1 whatever the pointer does, which also skips the dot below.
    if (! armed)
    {
        const auto* hover = getProperties().getVarPointer ("hover");
        h = hover != nullptr ? (float) (double) *hover : (isMouseOver (true) ? 1.0f : 0.0f);
    }

    if (! armed && h < 1.0f)
    {
        // At h = 0.4 the dot has opacity 0.33 and the cross 0.34, so the two overlap midway.
        g.setColour (OrvaneLookAndFeel::withAlphaAmount (amber, (1.0f - h) * 0.55f));
        g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
    }
    if (h > 0.0f)
    {
        constexpr float kArm = 3.2f, kThickness = 1.4f;
        g.setColour (OrvaneLookAndFeel::withAlphaAmount (amber, h * (armed ? 1.0f : 0.85f)));
        g.drawLine (cx - kArm, cy - kArm, cx + kArm, cy + kArm, kThickness);
        g.drawLine (cx - kArm, cy + kArm, cx + kArm, cy - kArm, kThickness);
    }
}
