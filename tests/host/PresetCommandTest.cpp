/*
 * Drives the preset command through runHost and checks its exit code, its printed text and the
 * files it leaves in the presets folder. The fixture empties the sandbox home around each test, so
 * saved presets don't carry over. Input states are made in-process by a KelvoProcessor and handed
 * over as temporary files with --state. States the command writes with --save-state are parsed
 * back to XML and compared by parameter or attribute.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "state/HostStateBlock.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::runHost;

class KelvoHostPreset : public ::testing::Test
{
protected:
    // Whole listings are compared below, so a single leftover preset would change the expected
    // text.
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    static juce::File presets() { return kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets"); }
    static juce::String path (const char* name) { return kelvotest::tempFile (name).getFullPathName(); }

    // A host state block of a processor with a few settings, as render --save-state writes it.
    static juce::String writeState (const char* name, std::function<void (KelvoProcessor&)> configure)
    {
        // The processor lives only for this call; what reaches the host run is the block in the
        // file.
        KelvoProcessor p;
        configure (p);
        juce::MemoryBlock block;
        p.getStateInformation (block);
        juce::File (path (name)).replaceWithData (block.getData(), block.getSize());
        return path (name);
    }

    // Callers assert that the result is not null before they use it; the error text stays local.
    static std::unique_ptr<juce::XmlElement> readState (const juce::String& file)
    {
        juce::MemoryBlock data;
        juce::File (file).loadFileAsData (data);
        juce::String error;
        return HostStateBlock::read (data.getData(), (int) data.getSize(), "Parameters", error);
    }

    // Gives NaN when no PARAM has the id. EXPECT_NEAR fails on NaN for every expected value, so a
    // missing parameter can't pass as a match.
    static double paramIn (const juce::XmlElement& state, const juce::String& id)
    {
        for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getDoubleAttribute ("value");
        return std::nan ("");
    }

    // The value is in the parameter's own units, such as -20 for level3. setValueNotifyingHost
    // takes 0 to 1, hence the conversion. The id must exist, as the pointer is used directly.
    static void setParam (KelvoProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
};
} // namespace

// One run of the whole cycle: save from a state, save from the defaults, list, then load into a
// new state. The later steps need the files of the earlier ones.
TEST_F (KelvoHostPreset, SavesListsAndLoadsThroughThePresetsFolder)
{
    const auto kit = writeState ("kit.bin", [] (KelvoProcessor& p) { setParam (p, "level3", -20.0f); });
    // This state serves only the listing below: its name has to match a saved preset for the mark
    // to appear.
    const auto plain = writeState ("plain.bin",
                                   [] (KelvoProcessor& p) { p.setStateProperty ("currentPresetName", "Deep Kit"); });

    auto run = runHost ({ "preset", "save", "Deep Kit", "--state", kit });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), presets().getChildFile ("Deep Kit.kelvo").getFullPathName());
    ASSERT_EQ (runHost ({ "preset", "save", "alpha" }).exitCode, 0);

    run = runHost ({ "preset", "list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // "alpha" was saved last and, in plain character order, 'D' comes before 'a'. The expected
    // order is therefore neither that of saving nor of character codes, but ignores case.
    EXPECT_EQ (run.output, "alpha\nDeep Kit\n");
    // The current mark comes from the name kept in the given state, which is why the listing
    // without --state has none.
    run = runHost ({ "preset", "list", "--state", plain });
    EXPECT_EQ (run.output, "alpha\nDeep Kit\t(current)\n");

    const auto loaded = path ("loaded.bin");
    run = runHost ({ "preset", "load", "Deep Kit", "--save-state", loaded });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The printed name is in capitals, while the saved state keeps the spelling used to save it.
    EXPECT_EQ (run.output.trim(), "DEEP KIT");
    const auto state = readState (loaded);
    ASSERT_NE (state, nullptr);
    // The tolerance allows for the value's way through a normalised float and back.
    EXPECT_NEAR (paramIn (*state, "level3"), -20.0, 1.0e-4);
    EXPECT_EQ (state->getStringAttribute ("currentPresetName"), "Deep Kit");
}

// juce::File takes a path that begins with ~ as absolute and puts the home folder in its place,
// even in getChildFile. These names must stay plain file names instead.
TEST_F (KelvoHostPreset, ANameIsAFileNameInThePresetsFolderWhateverItsFirstCharacter)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory().getFullPathName();
    for (const juce::String name : { "~x", "~", "$HOME" })
    {
        auto run = runHost ({ "preset", "save", name });
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.output;
        // Joined as text, not with getChildFile, which would expand the ~ in the expected path as
        // well.
        const auto file = presets().getFullPathName() + "/" + name + ".kelvo";
        EXPECT_EQ (run.output.trim(), file);
        EXPECT_TRUE (juce::File (file).existsAsFile()) << name;
        // The name must not be resolved against the working directory either.
        EXPECT_FALSE (juce::File (cwd + "/" + name + ".kelvo").exists()) << name;

        run = runHost ({ "preset", "load", name });
        EXPECT_EQ (run.exitCode, 0) << name << ": " << run.output;
        // Only letters change: "~x" is printed as "~X", while "~" and "$HOME" stay as they are.
        EXPECT_EQ (run.output.trim(), name.toUpperCase());
    }
}

// The start state differs from a fresh one in a parameter, the editor width and the preset name,
// so each of the three outcomes shows separately.
TEST_F (KelvoHostPreset, InitResetsEverythingButTheWidth)
{
    const auto start = writeState ("start.bin",
                                   [] (KelvoProcessor& p)
                                   {
                                       setParam (p, "level3", -20.0f);
                                       p.setStateProperty ("editorWidth", 720);
                                       p.setStateProperty ("currentPresetName", "Kit");
                                   });
    const auto reset = path ("reset.bin");
    const auto run = runHost ({ "preset", "init", "--state", start, "--save-state", reset });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), "DEFAULT");

    const auto state = readState (reset);
    ASSERT_NE (state, nullptr);
    // -4 is the default of level3. Starting from -20 makes an init that changes nothing fail here.
    EXPECT_NEAR (paramIn (*state, "level3"), -4.0, 1.0e-6);
    EXPECT_EQ (state->getIntAttribute ("editorWidth"), 720);
    // The attribute has to be gone, not merely empty.
    EXPECT_FALSE (state->hasAttribute ("currentPresetName"));
}

TEST_F (KelvoHostPreset, BadNamesAndFilesGiveOneLineAndExitTwo)
{
    // The home was just emptied, so the folder has to be made before files can be written into it.
    presets().createDirectory();
    presets().getChildFile ("words.kelvo").replaceWithText ("plain words");
    presets().getChildFile ("other.kelvo").replaceWithText ("<KelvoSettings/>");
    juce::File (path ("junk.bin")).replaceWithText ("not a state block");

    // The cases go from wrong actions through names that can't be a file in the folder and presets
    // that can't be loaded to bad states and options. The long name is 250 characters; with the 6
    // of ".kelvo" it makes 256, one more than the 255 bytes common file systems allow.
    const struct
    {
        const char* name;
        juce::StringArray args;
    } cases[] = {
        { "no action", { "preset" } },
        { "unknown action", { "preset", "delete", "x" } },
        { "save without a name", { "preset", "save" } },
        { "empty name", { "preset", "save", "" } },
        { "parent folder", { "preset", "save", "../x" } },
        { "sub-folder", { "preset", "save", "a/b" } },
        { "dot", { "preset", "load", "." } },
        { "dot dot", { "preset", "load", ".." } },
        { "line break", { "preset", "save", "two\nlines" } },
        { "control character", { "preset", "save", "bell\a" } },
        { "too long", { "preset", "save", juce::String::repeatedString ("x", 250) } },
        { "missing preset", { "preset", "load", "missing" } },
        { "not XML", { "preset", "load", "words" } },
        { "another root", { "preset", "load", "other" } },
        { "missing state", { "preset", "list", "--state", path ("none.bin") } },
        { "unreadable state", { "preset", "init", "--state", path ("junk.bin") } },
        { "flag without value", { "preset", "save", "x", "--state" } },
        { "unknown option", { "preset", "list", "--all" } },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (c.args))) << c.name;
    }
    // "../x" would have landed here, one level above the presets folder. The next check covers
    // "save x" with the unfinished --state, and the last one that a failed load leaves the
    // preset's file alone.
    EXPECT_FALSE (kelvotest::Sandbox::documents().getChildFile ("x.kelvo").exists());
    EXPECT_FALSE (presets().getChildFile ("x.kelvo").exists());
    EXPECT_EQ (presets().getChildFile ("words.kelvo").loadFileAsString(), "plain words");

    const auto help = runHost ({ "preset", "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("usage: kelvo-host preset"));
}
