#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

// What kelvo-host reads and writes: only regular files are read, and every output is written whole
// beside its target and moved over it, never replacing anything but a regular file.

namespace
{
using kelvotest::runHost;

class HostFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelvotest::Sandbox::clearHome();
        folder = kelvotest::tempFile ("files");
        folder.createDirectory();
    }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    // A path that is no regular file: a pipe nobody writes to, a folder, a link to an endless device.
    juce::String oddPath (const juce::String& kind, const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        if (kind == "pipe")
            EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (kind == "folder")
            EXPECT_TRUE (file.createDirectory());
        else
            EXPECT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
        return file.getFullPathName();
    }

    juce::File folder;
};
} // namespace

TEST_F (HostFiles, InputsThatAreNotRegularFilesAreRefusedInOneLine)
{
    const auto presets = kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets");
    const struct
    {
        const char* what;
        std::function<juce::StringArray (const juce::String& input)> words;
        const char* start;
    } commands[] = {
        { "state", [] (const juce::String& in) { return juce::StringArray { "state", in }; }, "kelvo-host: " },
        { "render --state", [this] (const juce::String& in)
          { return juce::StringArray { "render", "-o", path ("a.wav"), "--seconds", "0.01", "--state", in }; }, "kelvo-host: " },
        { "render --midi", [this] (const juce::String& in)
          { return juce::StringArray { "render", "-o", path ("a.wav"), "--seconds", "0.01", "--midi", in }; }, "kelvo-host: " },
        { "preset --state", [] (const juce::String& in) { return juce::StringArray { "preset", "list", "--state", in }; }, "kelvo-host: " },
        { "recipe", [] (const juce::String& in) { return juce::StringArray { "recipe", in }; }, "kelvo-host recipe: " },
        { "generate --tweak", [] (const juce::String& in)
          { return juce::StringArray { "generate", "--kind", "kick", "--seed", "1", "--tweak", in }; }, "kelvo-host: " },
    };
    int n = 0;
    for (const auto& c : commands)
        for (const juce::String kind : { "pipe", "folder", "endless device" })
        {
            const auto input = oddPath (kind, "input" + juce::String (n++));
            const auto run = runHost (c.words (input));
            EXPECT_TRUE (kelvotest::failedInOneLine (run, c.start)) << c.what << " from a " << kind;
            EXPECT_TRUE (run.output.contains ("not a regular file")) << c.what << " from a " << kind << ": " << run.output;
        }

    // A preset in the presets folder that is a pipe or a link to an endless device.
    presets.createDirectory();
    ASSERT_EQ (::mkfifo (presets.getChildFile ("Pipe.kelvo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", presets.getChildFile ("Zero.kelvo").getFullPathName().toRawUTF8()), 0);
    for (const char* name : { "Pipe", "Zero" })
    {
        const auto run = runHost ({ "preset", "load", name });
        EXPECT_TRUE (kelvotest::failedInOneLine (run)) << name;
        EXPECT_TRUE (run.output.contains ("not a regular file")) << name << ": " << run.output;
    }
}
