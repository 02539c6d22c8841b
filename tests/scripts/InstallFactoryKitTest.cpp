/*
 * Runs the factory kit install script as a child process and compares what it leaves in a home
 * folder with the kit files in the source tree. The expected paths come from installedCopy, while
 * SampleBank and Sandbox::documents give the plug-in's own view of the same folders, so script and
 * plug-in are held to one layout. The tests share one sandbox home on disk, so the fixture empties
 * it around each of them.
 */
#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/BuildPaths.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
// Runs scripts/install-factory-kit in the sandbox home the whole suite runs in.
int runInstall()
{
    // Returns the script's exit code, or -1 if it could not be started, so a test that expects 0
    // catches both kinds of failure.
    juce::ChildProcess process;
    const auto script = kelvotest::sourceFolder().getChildFile ("scripts/install-factory-kit");
    if (! process.start (juce::StringArray { script.getFullPathName() }, juce::ChildProcess::wantStdOut))
        return -1;
    // Reading the output to its end comes before the wait: a script that fills the pipe while
    // nobody reads would block and never exit.
    process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return static_cast<int> (process.getExitCode());
}

// Searches the subfolders too. The tests rely on getFirst() naming the same file on repeated
// calls, not on which file that is.
juce::Array<juce::File> kitFiles()
{
    return kelvotest::sourceFolder()
        .getChildFile ("resources/factory")
        .findChildFiles (juce::File::findFiles, true, "*.kvdrum");
}

juce::File installedCopy (const juce::File& kitFile, const juce::File& documents)
{
    return documents.getChildFile ("Kelvo Presets/Factory Sounds")
        .getChildFile (kitFile.getParentDirectory().getFileName())
        .getChildFile (kitFile.getFileName());
}

class InstallFactoryKit : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }
};

TEST_F (InstallFactoryKit, FillsTheSixFactoryFoldersOfAFreshHome)
{
    ASSERT_EQ (runInstall(), 0);
    // Without this check an empty kit would let the loop below pass without comparing anything.
    ASSERT_FALSE (kitFiles().isEmpty());
    for (const auto& file : kitFiles())
    {
        const auto copy = installedCopy (file, kelvotest::Sandbox::home().getChildFile ("Documents"));
        ASSERT_TRUE (copy.existsAsFile()) << copy.getFullPathName();
        EXPECT_TRUE (copy.hasIdenticalContentTo (file));
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Looks from the plug-in's side: each of the six slots must find at least one installed file,
    // and the first one must pass the sample check.
    for (int slot = 0; slot < 6; ++slot)
    {
        const auto files = SampleBank::factoryFiles (slot);
        ASSERT_FALSE (files.isEmpty()) << slot;
        EXPECT_TRUE (SampleBank::isValid (files.getFirst(), formats)) << slot;
    }
}

TEST_F (InstallFactoryKit, KeepsTheUsersOwnFilesAndInstallsOnlyWhatIsMissing)
{
    const auto first = kitFiles().getFirst();
    // The user's file sits exactly where the script would put the first kit file, so an overwrite
    // would show up as changed text.
    const auto mine = installedCopy (first, kelvotest::Sandbox::home().getChildFile ("Documents"));
    kelvotest::writeText (mine, "my own edit");
    // A name the kit does not use, in a folder the script writes to: it would vanish if the script
    // replaced whole folders.
    const auto extra = mine.getSiblingFile ("mine.wav");
    kelvotest::writeText (extra, "not touched");

    ASSERT_EQ (runInstall(), 0);
    EXPECT_EQ (mine.loadFileAsString(), "my own edit");
    EXPECT_EQ (extra.loadFileAsString(), "not touched");
    for (const auto& file : kitFiles())
        if (file != first)
            EXPECT_TRUE (installedCopy (file, kelvotest::Sandbox::home().getChildFile ("Documents"))
                             .hasIdenticalContentTo (file));

    // The second run meets a complete installation and must still exit with 0.
    ASSERT_EQ (runInstall(), 0) << "running it again changes nothing";
    EXPECT_EQ (mine.loadFileAsString(), "my own edit");
}

TEST_F (InstallFactoryKit, FollowsTheDocumentsFolderTheUserChose)
{
    struct Case
    {
        const char* line;
        const char* folder; // relative to home; where the plug-in looks
    };
    // The second line has leading spaces and single quotes. A shell would leave $HOME unexpanded
    // there, yet it must still lead to My Files in the home folder.
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "Papers" },
        { "  XDG_DOCUMENTS_DIR='$HOME/My Files'", "My Files" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"", "Documents" }, // not a folder: the default
    };
    for (const auto& c : cases)
    {
        kelvotest::Sandbox::clearHome();
        // Both folders exist in each case, so the config line alone decides between them. Gone is
        // never created, which makes the third case fall back to Documents.
        for (const char* made : { "Papers", "My Files" })
            kelvotest::Sandbox::home().getChildFile (made).createDirectory();
        // An unrelated entry comes first, so the wanted line has to be found by its key and not by
        // its position.
        kelvotest::writeText (kelvotest::Sandbox::home().getChildFile (".config/user-dirs.dirs"),
                              juce::String ("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") + c.line + "\n");

        ASSERT_EQ (runInstall(), 0) << c.line;
        const auto documents = kelvotest::Sandbox::home().getChildFile (c.folder);
        EXPECT_EQ (kelvotest::Sandbox::documents(), documents) << "the plug-in resolves the same folder";
        EXPECT_TRUE (installedCopy (kitFiles().getFirst(), documents).existsAsFile()) << c.line;
        EXPECT_FALSE (SampleBank::factoryFiles (0).isEmpty()) << c.line;
    }
}
} // namespace
