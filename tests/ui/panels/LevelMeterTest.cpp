/*
 * Checks the output level meter in two ways. A meter on its own is painted into an image and the
 * middle of each segment is sorted by colour, which shows how a level maps to lit segments. A
 * meter in an editor window is fed through the processor's peak readout and the editor's timer
 * callback, which shows that it limits and keeps the level but repaints only when the picture
 * would differ.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/PaintScale.h"
#include "support/RepaintProbe.h"
#include "ui/panels/LevelMeter.h"

namespace
{
using kelvotest::kPaintScale;

enum class Lit
{
    off,
    teal,
    amber,
    red
};

// The colour of each of the nine segments of a design-size meter showing a level.
std::vector<Lit> segments (float level)
{
    // A meter with no editor or processor is enough, because painting needs only its size and
    // level.
    LevelMeter meter;
    meter.setSize (48, 4);
    meter.level = level;
    juce::Image image (juce::Image::ARGB, (int) (48 * kPaintScale), (int) (4 * kPaintScale), true);
    {
        juce::Graphics g (image);
        // The black ground makes unlit segments fall below the darkness limit used further down.
        g.fillAll (juce::Colours::black);
        // The meter draws in its 48 by 4 design units, and the transform enlarges them so that
        // every segment covers several pixels.
        g.addTransform (juce::AffineTransform::scale (kPaintScale));
        meter.paint (g);
    }
    kelvotest::writeSnapshot (image, "level-meter.png");
    std::vector<Lit> shown;
    for (int k = 0; k < 9; ++k)
    {
        // Segments 4 px wide at a pitch of 5.5 px: sample each one's middle.
        const auto c = image.getPixelAt ((int) (((float) k * 5.5f + 2.0f) * kPaintScale), (int) (2.0f * kPaintScale));
        // Darkness is tested first, because a nearly black pixel may still have a little more blue
        // than red and would pass for teal. Among the lit colours, blue above red means teal, and
        // green separates amber from red.
        if (c.getRed() < 40 && c.getGreen() < 40 && c.getBlue() < 40)
            shown.push_back (Lit::off);
        else if (c.getBlue() > c.getRed())
            shown.push_back (Lit::teal);
        else
            shown.push_back (c.getGreen() > 90 ? Lit::amber : Lit::red);
    }
    return shown;
}

int count (const std::vector<Lit>& shown, Lit kind) { return (int) std::count (shown.begin(), shown.end(), kind); }
} // namespace

TEST (LevelMeter, SegmentsLightFromTheirShareOfFullScaleInTealAmberAndRed)
{
    // A segment lights once the level reaches its ninth of full scale: 0.99 * 9 = 8.91 lights
    // eight and leaves one dark.
    EXPECT_EQ (count (segments (0.0f), Lit::off), 9);
    const auto first = segments (1.0f / 9.0f);
    EXPECT_EQ (first[0], Lit::teal) << "a level of exactly 1/9 lights the first";
    EXPECT_EQ (count (first, Lit::off), 8);
    EXPECT_EQ (count (segments (0.99f), Lit::off), 1) << "the ninth only at full scale";

    // 1.7 would be more than fifteen segments, so the meter has to stop at nine.
    const auto clipping = segments (1.7f);
    const std::vector<Lit> all { Lit::teal,  Lit::teal,  Lit::teal, Lit::amber, Lit::amber,
                                 Lit::amber, Lit::amber, Lit::red,  Lit::red };
    EXPECT_EQ (clipping, all) << "a clipping output shows as full, the top two red";
}

// Has its own name because GoogleTest does not let plain and fixture tests share a suite.
class LevelMeterInWindow : public kelvotest::EditorTest
{
};

TEST_F (LevelMeterInWindow, RepaintsOnlyWhenTheLitCountChanges)
{
    auto& meter = editor().levelMeter;
    auto& peak = processor->readouts.outputPeak;
    kelvotest::RepaintProbe probe (meter);

    // The peak reaches the meter only when the timer callback runs, so every change is followed by
    // one call.
    peak = 1.0f / 9.0f;
    editor().timerCallback();
    EXPECT_EQ (probe.count(), 1) << "the first segment lights";
    EXPECT_FLOAT_EQ (meter.level, 1.0f / 9.0f);

    probe.reset();
    // Up to 0.2222 * 9 = 1.9998 the count stays at one, so there is nothing new to draw.
    for (const float level : { 0.12f, 0.15f, 0.2f, 0.2222f })
    {
        peak = level;
        editor().timerCallback();
    }
    EXPECT_EQ (probe.count(), 0) << "still one segment lit";
    EXPECT_FLOAT_EQ (meter.level, 0.2222f) << "the level itself is kept";

    // 0.5 * 9 = 4.5 lights four segments. The probe still stands at 0 here, so the single repaint
    // is this one.
    peak = 0.5f;
    editor().timerCallback();
    EXPECT_EQ (probe.count(), 1);
    peak = 3.0f;
    editor().timerCallback();
    EXPECT_FLOAT_EQ (meter.level, 1.0f) << "limited to full scale";
    // The rise to full scale is dropped from the count. Peaks of 3 and 2 are both limited to 1, so
    // the next callback must not repaint.
    probe.reset();
    peak = 2.0f;
    editor().timerCallback();
    EXPECT_EQ (probe.count(), 0);
}
