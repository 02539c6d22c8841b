/*
 * Puts pipes, folders and device links where the host's commands expect files and checks that the
 * runs are refused with one line naming the cause. Tables of lambdas turn a path into the
 * arguments of a command, so the same odd paths go through each input or output option listed. The
 * later checks cover the writes that succeed: links are followed, permissions kept and no stray
 * files left. The last test checks that a recipe and its WAV appear together or not at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/FolderTest.h"

// What kelvo-host reads and writes: only regular files are read, and every output is written whole
// beside its target and moved over it, never replacing anything but a regular file.

namespace
{
using kelvotest::runHost;

// The tests share the folder that FolderTest provides. path() only names a file in it, while
// oddPath() also creates what it names.
class HostFiles : public kelvotest::FolderTest
{
protected:
    HostFiles() : FolderTest ("files") {}

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    // A path that is no regular file: a pipe nobody writes to, a folder, a link to a device.
    juce::File oddPath (const juce::String& kind, const juce::String& name, const char* device = "/dev/zero") const
    {
        const auto file = folder.getChildFile (name);
        // Whatever is neither "pipe" nor "folder" becomes a link, so "endless device" and "device
        // link" both end in the last branch. The name must be unused, because mkfifo and symlink
        // fail on an existing path. EXPECT is used because ASSERT returns void and would not
        // compile in a function that returns a File.
        if (kind == "pipe")
            EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (kind == "folder")
            EXPECT_TRUE (file.createDirectory());
        else
            EXPECT_EQ (::symlink (device, file.getFullPathName().toRawUTF8()), 0);
        return file;
    }
};
} // namespace

TEST_F (HostFiles, InputsThatAreNotRegularFilesAreRefusedInOneLine)
{
    const auto presets = kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets");
    const struct
    {
        const char* what;
        // A std::function holds both the lambdas without captures and those that capture this to
        // call path().
        std::function<juce::StringArray (const juce::String& input)> words;
        // How the error line has to begin: recipe adds its own name to the prefix, the other
        // commands here do not.
        const char* start;
    } commands[] = {
        { "state",
          [] (const juce::String& in) {
              return juce::StringArray { "state", in };
          },
          "kelvo-host: " },
        { "render --state",
          [this] (const juce::String& in)
          { return juce::StringArray { "render", "-o", path ("a.wav"), "--seconds", "0.01", "--state", in }; },
          "kelvo-host: " },
        { "render --midi",
          [this] (const juce::String& in)
          { return juce::StringArray { "render", "-o", path ("a.wav"), "--seconds", "0.01", "--midi", in }; },
          "kelvo-host: " },
        { "preset --state",
          [] (const juce::String& in) {
              return juce::StringArray { "preset", "list", "--state", in };
          },
          "kelvo-host: " },
        { "recipe",
          [] (const juce::String& in) {
              return juce::StringArray { "recipe", in };
          },
          "kelvo-host recipe: " },
        { "generate --tweak",
          [] (const juce::String& in)
          { return juce::StringArray { "generate", "--kind", "kick", "--seed", "1", "--tweak", in }; },
          "kelvo-host: " },
    };
    // Runs on across the commands so that no name is used twice: six commands with three kinds
    // each make input0 to input17.
    int n = 0;
    for (const auto& c : commands)
        for (const juce::String kind : { "pipe", "folder", "endless device" })
        {
            // Opening a pipe for reading waits for a writer, and /dev/zero has no end, so the host
            // must look at the kind of file before it reads. If it did not, this run would hang
            // instead of failing.
            const auto input = oddPath (kind, "input" + juce::String (n++)).getFullPathName();
            const auto run = runHost (c.words (input));
            EXPECT_TRUE (kelvotest::failedInOneLine (run, c.start)) << c.what << " from a " << kind;
            EXPECT_TRUE (run.output.contains ("not a regular file"))
                << c.what << " from a " << kind << ": " << run.output;
        }

    // A preset in the presets folder that is a pipe or a link to an endless device.
    presets.createDirectory();
    // preset load takes a name, not a path, so these two are reached through the presets folder:
    // "Pipe" means Pipe.kelvo.
    ASSERT_EQ (::mkfifo (presets.getChildFile ("Pipe.kelvo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", presets.getChildFile ("Zero.kelvo").getFullPathName().toRawUTF8()), 0);
    for (const char* name : { "Pipe", "Zero" })
    {
        const auto run = runHost ({ "preset", "load", name });
        EXPECT_TRUE (kelvotest::failedInOneLine (run)) << name;
        EXPECT_TRUE (run.output.contains ("not a regular file")) << name << ": " << run.output;
    }
}

TEST_F (HostFiles, OutputsReplaceOnlyRegularFilesAndLeaveNothingHalfWritten)
{
    const auto recipe = folder.getChildFile ("in.kvdrum");
    // These two lines are enough of a recipe for the recipe command to succeed further down, where
    // exit code 0 is expected.
    ASSERT_TRUE (recipe.replaceWithText ("kvdrum 3\nkind=kick\n"));
    const auto presets = kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets");
    // mkfifo makes no parent folders, so this one must exist before the pipe at the end of the
    // test is created in it.
    presets.createDirectory();

    const struct
    {
        const char* what;
        std::function<juce::StringArray (const juce::String& output)> words;
        const char* start;
    } commands[] = {
        { "render -o",
          [] (const juce::String& out) {
              return juce::StringArray { "render", "-o", out, "--seconds", "0.01" };
          },
          "kelvo-host: " },
        { "render --save-state",
          [this] (const juce::String& out)
          { return juce::StringArray { "render", "-o", path ("r.wav"), "--seconds", "0.01", "--save-state", out }; },
          "kelvo-host: " },
        { "recipe -o",
          [recipe] (const juce::String& out) {
              return juce::StringArray { "recipe", recipe.getFullPathName(), "-o", out };
          },
          "kelvo-host recipe: " },
        { "generate -o",
          [] (const juce::String& out)
          { return juce::StringArray { "generate", "--kind", "kick", "--seed", "1", "-o", out }; },
          "kelvo-host: " },
        { "generate --wav",
          [] (const juce::String& out)
          { return juce::StringArray { "generate", "--kind", "kick", "--seed", "1", "--wav", out }; },
          "kelvo-host: " },
        { "preset --save-state",
          [] (const juce::String& out) {
              return juce::StringArray { "preset", "init", "--save-state", out };
          },
          "kelvo-host: " },
    };

    // Each command uses up five numbers: the first takes out0, out1, out2, existing3 and link4,
    // the next starts at out5.
    int n = 0;
    for (const auto& c : commands)
    {
        // What is there stays what it was: a pipe a pipe, an empty folder a folder, a link to a device a link.
        for (const juce::String kind : { "pipe", "folder", "device link" })
        {
            // /dev/null accepts and drops whatever is written, so a host that wrote through the
            // link would seem to succeed. The expected refusal brings that to light.
            const auto target = oddPath (kind, "out" + juce::String (n++), "/dev/null");

            const auto run = runHost (c.words (target.getFullPathName()));
            EXPECT_TRUE (kelvotest::failedInOneLine (run, c.start)) << c.what << " onto a " << kind;
            EXPECT_TRUE (run.output.contains ("not a regular file"))
                << c.what << " onto a " << kind << ": " << run.output;
            struct stat info
            {
            };
            // lstat looks at the link itself. stat would follow it to the device, and S_ISLNK
            // could not hold.
            ASSERT_EQ (::lstat (target.getFullPathName().toRawUTF8(), &info), 0) << c.what << " onto a " << kind;
            EXPECT_TRUE (kind == "pipe"     ? S_ISFIFO (info.st_mode)
                         : kind == "folder" ? S_ISDIR (info.st_mode)
                                            : S_ISLNK (info.st_mode))
                << c.what << " onto a " << kind;
        }

        // A regular file is replaced whole, keeping its permissions; through a link, the file linked to is.
        const auto existing = folder.getChildFile ("existing" + juce::String (n++));
        ASSERT_TRUE (existing.replaceWithText ("old"));
        // With the common umask of 022 a new file gets 0644, so a replacement that did not take
        // over the old mode would show up as something other than 0640.
        ASSERT_EQ (::chmod (existing.getFullPathName().toRawUTF8(), 0640), 0);
        const auto link = folder.getChildFile ("link" + juce::String (n++));
        ASSERT_EQ (::symlink (existing.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        const auto run = runHost (c.words (link.getFullPathName()));
        EXPECT_EQ (run.exitCode, 0) << c.what << ": " << run.output;
        // Moving the new file over the path as given would turn the link into a plain file. The
        // host has to find the link's target first and replace that.
        EXPECT_TRUE (link.isSymbolicLink()) << c.what;
        // The old text is three bytes long, so a larger size shows that new content arrived
        // through the link.
        EXPECT_GT (existing.getSize(), 3) << c.what;
        struct stat info
        {
        };
        ASSERT_EQ (::stat (existing.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0640u) << c.what;
    }

    // No temporary file is left behind, whether a write was refused or done.
    for (const auto& file :
         folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (file.getFileName().startsWith ("out") || file.getFileName().startsWith ("existing") ||
                     file.getFileName().startsWith ("link") || file.getFileName() == "in.kvdrum" ||
                     file.getFileName() == "r.wav")
            << file.getFileName();

    // A preset saved under a name whose file is a pipe is refused the same way.
    ASSERT_EQ (::mkfifo (presets.getChildFile ("Pipe.kelvo").getFullPathName().toRawUTF8(), 0600), 0);
    const auto saved = runHost ({ "preset", "save", "Pipe" });
    EXPECT_TRUE (kelvotest::failedInOneLine (saved)) << saved.output;
    EXPECT_TRUE (saved.output.contains ("not a regular file")) << saved.output;
}

TEST_F (HostFiles, GenerateWritesTheRecipeAndTheWavBothOrNeither)
{
    // The failing cases and the good run share this path. Since each failure must leave it absent,
    // the last run starts without a recipe.
    const auto recipe = folder.getChildFile ("g.kvdrum");
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, so nothing can be made inside it"));
    ASSERT_TRUE (folder.getChildFile ("a folder.wav").createDirectory());

    const struct
    {
        const char* what;
        juce::String wav;
        // The two failures differ: a path below a plain file fails when it is written and gives 1,
        // a target of the wrong kind is refused and gives 2.
        int exitCode;
    } cases[] = {
        { "a WAV that cannot be written", blocker.getChildFile ("g.wav").getFullPathName(), 1 },
        { "a WAV target that is a folder", folder.getChildFile ("a folder.wav").getFullPathName(), 2 },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (
            { "generate", "--kind", "snare", "--seed", "5", "-o", recipe.getFullPathName(), "--wav", c.wav });
        EXPECT_EQ (run.exitCode, c.exitCode) << c.what << ": " << run.output;
        // indexOfChar gives -1 when no line break is left after trimming the end, so the message
        // is a single line.
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << c.what << ": " << run.output;
        // The recipe itself could have been written, as its path is good. It must still not be
        // there once the WAV has failed.
        EXPECT_FALSE (recipe.exists()) << c.what;
    }

    const auto wav = folder.getChildFile ("g.wav");
    // The same kind, seed and recipe path with a WAV that can be written: this shows that the
    // failures above came from the WAV path alone.
    const auto run = runHost ({ "generate", "--kind", "snare", "--seed", "5", "-o", recipe.getFullPathName(), "--wav",
                                wav.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (recipe.existsAsFile() && wav.existsAsFile());
}
