/*
 * Pairs each press with one release and runs the flash that follows. mouseDown sets held, calls
 * onPress and starts the timer. While held, the ticks only look for a lost release, so flash stays
 * at 1; after release() they fade it and then stop the timer.
 */
#include "ui/widgets/TriggerPad.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
constexpr float kKnobRadius = 9.0f, kShadowRadius = 14.4f, kWordRow = 12.0f;

} // namespace

void TriggerPad::release()
{
    // Cleared before the callback, so a mouseUp or tick arriving afterwards cannot release the
    // same press again.
    held = false;
    if (onRelease)
        onRelease();
    startTimer (kTickMs);
    repaint();
}

void TriggerPad::mouseDown (const juce::MouseEvent&)
{
    if (held)
        release(); // the last release was lost: voices held by it go first
    held = true;
    if (onPress)
        onPress();
    flash = 1.0f;
    startTimer (kTickMs);
    repaint();
}

void TriggerPad::mouseUp (const juce::MouseEvent&)
{
    // If a tick has already caught the release, a late mouseUp does nothing.
    if (held)
        release();
}

void TriggerPad::timerCallback()
{
    if (held)
    {
        // A host may swallow the release; no button down any more means it happened.
        if (! mouseButtonsHeld())
            release();
        return;
    }
    // From 1, the flash takes 37 ticks, about 0.6 seconds, to drop below the floor.
    flash *= kFlashDecay;
    if (flash < kFlashFloor)
    {
        flash = 0.0f;
        stopTimer();
    }
    repaint();
}

bool TriggerPad::hitTest (int x, int y)
{
    // The knob's area is a 26-pixel-wide box and the word's a full-width row. At height 40, rows
    // 24 to 27 belong to neither, so presses there miss the pad.
    const int mid = getWidth() / 2;
    const bool onKnob = y >= -2 && y <= 23 && x >= mid - 13 && x < mid + 13;
    const bool onWord = x >= 0 && x < getWidth() && y >= getHeight() - (int) kWordRow && y < getHeight();
    return onKnob || onWord;
}

void TriggerPad::paint (juce::Graphics& g)
{
    const float width = (float) getWidth(), height = (float) getHeight();
    // The knob sinks half a pixel while held.
    const float cx = width / 2.0f, cy = held ? 11.5f : 11.0f;

    // The second point sets the radius of the radial gradient, so the shadow reaches full
    // transparency at the ellipse's edge.
    juce::ColourGradient shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), cx, cy + 1.0f,
                                 juce::Colours::transparentBlack, cx + kShadowRadius, cy + 1.0f, true);
    g.setGradientFill (shadow);
    g.fillEllipse (cx - kShadowRadius, cy + 1.0f - kShadowRadius, 2.0f * kShadowRadius, 2.0f * kShadowRadius);

    OrvaneLookAndFeel::drawKnobBody (g, cx, cy, kKnobRadius, OrvaneLookAndFeel::hoverOf (*this), false);
    if (held)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (cx - kKnobRadius, cy - kKnobRadius, 2.0f * kKnobRadius, 2.0f * kKnobRadius);
    }

    const auto font = OrvaneLookAndFeel::rubikFont (9.0f);
    const juce::String word ("AUDITION");
    const float tw = OrvaneLookAndFeel::textWidth (font, word);
    // The 5-pixel dot starts 10 pixels before the word, leaving a 5-pixel gap, and is centred on
    // the word's row.
    const float x0 = width / 2.0f - tw / 2.0f - 10.0f, y0 = height - 6.0f;
    const juce::Colour red (0xffff3d5a);
    if (flash > 0.0f)
    {
        g.setColour (OrvaneLookAndFeel::withAlphaAmount (red, 0.25f * flash));
        g.fillEllipse (x0 - 2.5f, y0 - 5.0f, 10.0f, 10.0f);
    }
    // The dot remains faintly visible at flash 0, unlike the halo above.
    g.setColour (juce::Colour (0x38ff3d5a).interpolatedWith (red, flash));
    g.fillEllipse (x0, y0 - 2.5f, 5.0f, 5.0f);

    g.setColour (juce::Colour (0xd1dddddd));
    g.setFont (font);
    g.drawText (word, juce::Rectangle<float> (0.0f, height - kWordRow, width, kWordRow), juce::Justification::centred,
                false);
}
