/*
 * Runs the artwork tool in a scratch folder and compares each picture it draws with the committed
 * file of the same name.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "support/BuildPaths.h"
#include "support/Sandbox.h"

// The embedded pictures are drawn by tools/artwork from a fixed seed: drawing them again gives the committed bytes.
TEST (Artwork, RedrawsTheCommittedPicturesByteForByte)
{
    const auto folder = kelvotest::tempFile ("artwork");
    ASSERT_TRUE (folder.createDirectory());
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { kelvotest::artworkBinary(), folder.getFullPathName() }));
    tool.waitForProcessToFinish (60000);
    ASSERT_EQ (tool.getExitCode(), 0u);

    const auto committed = kelvotest::sourceFolder().getChildFile ("resources/embedded");
    for (const char* name : { "large_metal.jpg", "orvane-badge-2048.png" })
    {
        // Both loads are asserted before the comparison: two failed loads would leave two empty
        // blocks, which compare equal.
        juce::MemoryBlock drawn, kept;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (drawn)) << name;
        ASSERT_TRUE (committed.getChildFile (name).loadFileAsData (kept)) << name;
        EXPECT_TRUE (drawn == kept) << name << " differs from what the tool draws";
    }
    // An ASSERT that fails returns before this line, so the drawn pictures then stay on disk.
    folder.deleteRecursively();
}
