#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/HostRun.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::tempFile;
const kelvotest::HostCommand snapshot { "snapshot" };
const kelvotest::HostCommand state { "state" };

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
    ASSERT_EQ (snapshot ({ "-o", out.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (readPng (out).getBounds(), juce::Rectangle<int> (0, 0, 800, 693));

    ASSERT_EQ (snapshot ({ "-o", out.getFullPathName(), "--width", "450" }).exitCode, 0);
    const auto small = readPng (out);
    EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 450, 390));
    // The window is drawn, not left transparent.
    EXPECT_EQ (small.getPixelAt (225, 380).getAlpha(), 255);
}

TEST (SnapshotCommand, ShowsTheDrawerOfTheChosenMode)
{
    const auto sample = tempFile ("sample.png"), master = tempFile ("master.png");
    ASSERT_EQ (snapshot ({ "-o", sample.getFullPathName(), "--mode", "0" }).exitCode, 0);
    ASSERT_EQ (snapshot ({ "-o", master.getFullPathName(), "--mode", "3", "--set", "level0=-10" }).exitCode, 0);
    // In the drawer's area, below the sends, the MASTER screen is darker than the bare background.
    const auto brightness = [] (const juce::Image& image) { return image.getPixelAt (530, 280).getBrightness(); };
    EXPECT_LT (brightness (readPng (master)), brightness (readPng (sample)));
}

TEST (SnapshotCommand, BadArgumentsFailInOneLine)
{
    const juce::StringArray cases[] = {
        {},
        { "-o", tempFile ("x.png").getFullPathName(), "--width", "399" },
        { "-o", tempFile ("x.png").getFullPathName(), "--mode", "4" },
        { "-o", tempFile ("x.png").getFullPathName(), "--set", "nonsense=1" },
        { "-o", tempFile ("x.png").getFullPathName(), "--state", tempFile ("missing.state").getFullPathName() },
        { "-o", tempFile ("x.png").getFullPathName(), "--frames" },
    };
    for (const auto& words : cases)
        EXPECT_TRUE (kelvotest::failedInOneLine (snapshot (words, kelvotest::HostOutput::both)))
            << words.joinIntoString (" ");
}

// The Standalone keeps its state block in its settings file; kelvo-host state reads it from there.
TEST (StateCommand, ReadsTheBlockTheStandaloneKeptInItsSettings)
{
    const auto block = tempFile ("block.state");
    const kelvotest::HostCommand render { "render" };
    ASSERT_EQ (render ({ "-o", tempFile ("r.wav").getFullPathName(), "--seconds", "0.1", "--set", "level2=-12",
                         "--save-state", block.getFullPathName() })
                   .exitCode,
               0);
    juce::MemoryBlock data;
    ASSERT_TRUE (block.loadFileAsData (data));

    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", data.toBase64Encoding());
    const auto settings = tempFile ("Kelvo.settings");
    ASSERT_TRUE (properties.writeTo (settings));

    const auto run = state ({ settings.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("id=\"level2\" value=\"-12")) << run.output.substring (0, 400);
}
