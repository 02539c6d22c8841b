/*
 * Has the snapshot command draw the plugin window to PNG files, decodes them and checks their size
 * and some of their pixels. Two pictures of different modes are compared area by area, to show
 * that the drawer changes and the step grid doesn't. The last test is about the state command: it
 * wraps a block saved by render in a settings file and expects to find the parameter in the
 * printed state.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/HostRun.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::tempFile;
const kelvotest::HostCommand runSnapshot { "snapshot" };
const kelvotest::HostCommand state { "state" };

// Gives a null image when the file can't be opened. Its bounds are empty, so a missing picture
// fails the size checks.
juce::Image readPng (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::PNGImageFormat png;
    return in.openedOk() ? png.decodeImage (in) : juce::Image();
}
} // namespace

TEST (SnapshotCommand, WritesTheWindowAtItsPixelSize)
{
    const auto out = tempFile ("window.png");
    ASSERT_EQ (runSnapshot ({ "-o", out.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (readPng (out).getBounds(), juce::Rectangle<int> (0, 0, 800, 693));

    // The height follows the width: 450 * 693 / 800 is 389.8, rounded to 390.
    ASSERT_EQ (runSnapshot ({ "-o", out.getFullPathName(), "--width", "450" }).exitCode, 0);
    const auto small = readPng (out);
    EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 450, 390));
    // The window is drawn, not left transparent.
    EXPECT_EQ (small.getPixelAt (225, 380).getAlpha(), 255);
}

TEST (SnapshotCommand, ShowsTheDrawerOfTheChosenMode)
{
    const auto sample = tempFile ("sample.png"), master = tempFile ("master.png");
    ASSERT_EQ (runSnapshot ({ "-o", sample.getFullPathName(), "--mode", "0" }).exitCode, 0);
    ASSERT_EQ (runSnapshot ({ "-o", master.getFullPathName(), "--mode", "3", "--set", "level0=-10" }).exitCode, 0);
    // The MASTER drawer covers the right of the sample view with the mixer: over the drawer's area the two
    // pictures differ clearly, while the step grid below them is the same.
    const auto a = readPng (sample), b = readPng (master);
    // Mean absolute difference in brightness per pixel, from 0 for equal areas to 1 for black
    // against white. The area has to lie within both pictures.
    const auto meanDifference = [&] (juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness());
        return sum / area.getWidth() / area.getHeight();
    };
    // The limits apply to the mean: over the drawer's 55,000 pixels the differences must add up to
    // more than 1,100, over the grid's 76,000 to less than 76.
    EXPECT_GT (meanDifference ({ 420, 100, 250, 220 }), 0.02);
    EXPECT_LT (meanDifference ({ 20, 480, 760, 100 }), 0.001);
}

TEST (SnapshotCommand, BadArgumentsFailInOneLine)
{
    // Besides the first, each case has a valid -o, so the rest of the line is at fault. Mode 4 is
    // one past the highest used above, and a width of 399 is refused where 450 is accepted.
    const juce::StringArray cases[] = {
        {},
        { "-o", tempFile ("x.png").getFullPathName(), "--width", "399" },
        { "-o", tempFile ("x.png").getFullPathName(), "--mode", "4" },
        { "-o", tempFile ("x.png").getFullPathName(), "--set", "nonsense=1" },
        { "-o", tempFile ("x.png").getFullPathName(), "--state", tempFile ("missing.state").getFullPathName() },
        { "-o", tempFile ("x.png").getFullPathName(), "--frames" },
    };
    // Both streams are captured, so the single line is all the command may print anywhere.
    for (const auto& words : cases)
        EXPECT_TRUE (kelvotest::failedInOneLine (runSnapshot (words, kelvotest::HostOutput::both)))
            << words.joinIntoString (" ");
}

// The Standalone keeps its state block in its settings file; kelvo-host state reads it from there.
TEST (StateCommand, ReadsTheBlockTheStandaloneKeptInItsSettings)
{
    const auto block = tempFile ("block.state");
    const kelvotest::HostCommand render { "render" };
    // The render is kept to 0.1 s, as only the state block it saves is needed.
    ASSERT_EQ (render ({ "-o", tempFile ("r.wav").getFullPathName(), "--seconds", "0.1", "--set", "level2=-12",
                         "--save-state", block.getFullPathName() })
                   .exitCode,
               0);
    juce::MemoryBlock data;
    ASSERT_TRUE (block.loadFileAsData (data));

    // Builds the layout of a JUCE properties file, where the standalone wrapper keeps the plugin
    // state under "filterState". toBase64Encoding is JUCE's own text form with the size in front,
    // not standard Base64, so another encoder would not do.
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", data.toBase64Encoding());
    const auto settings = tempFile ("Kelvo.settings");
    ASSERT_TRUE (properties.writeTo (settings));

    const auto run = state ({ settings.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    // The search text leaves the number open at its end, so "-12" and "-12.0" both match.
    EXPECT_TRUE (run.output.contains ("id=\"level2\" value=\"-12")) << run.output.substring (0, 400);
}
