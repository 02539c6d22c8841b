/*
 * Sets up small, oversized and special files in the sandbox home and checks how platform reads
 * treat them, then checks where application data goes for different values of XDG_CONFIG_HOME.
 * Both file tests clear the home before and after themselves, so neither depends on what the other
 * leaves. The boolean text reader and the status-returning block reader are tested apart, the
 * second together with describeRead, which turns its result into words. The folder test changes
 * the process environment and puts a value back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

#include "platform/SafeFiles.h"
#include "platform/UserFolders.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

TEST (SafeFiles, WholeFilesAreReadOnlyFromRegularFilesWithinTheCap)
{
    kelvotest::Sandbox::clearHome();
    const auto home = kelvotest::Sandbox::home();
    kelvotest::writeText (home.getChildFile ("small.txt"), juce::String::fromUTF8 ("kvdrum 3\nname=Cr\xc3\xa8me\n"));
    // Exactly 1000 bytes against a cap of 1000: the cap is inclusive, and the same file is refused
    // further down with a cap of 999.
    kelvotest::writeText (home.getChildFile ("at-cap.txt"), juce::String::repeatedString ("x", 1000));
    home.getChildFile ("folder").createDirectory();
    // A plain blocking open of a pipe for reading waits until a writer appears, so a reader that
    // did not rule pipes out would hang this test rather than fail it.
    ASSERT_EQ (::mkfifo (home.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* name;
        bool readable;
    } cases[] = {
        { "small.txt", true }, { "at-cap.txt", true }, { "folder", false }, { "pipe", false }, { "missing", false }
    };
    for (const auto& c : cases)
    {
        juce::String text;
        EXPECT_EQ (platform::readWholeTextFile (home.getChildFile (c.name), text, 1000), c.readable) << c.name;
    }

    juce::String text;
    ASSERT_TRUE (platform::readWholeTextFile (home.getChildFile ("small.txt"), text));
    EXPECT_EQ (text, juce::String::fromUTF8 ("kvdrum 3\nname=Cr\xc3\xa8me\n"));
    EXPECT_FALSE (platform::readWholeTextFile (home.getChildFile ("at-cap.txt"), text, 999));
    // This device never reaches an end and reports no useful size, so the refusal can't come from
    // comparing a file length with the default cap.
    EXPECT_FALSE (platform::readWholeTextFile (juce::File ("/dev/zero"), text));

    EXPECT_TRUE (platform::isRegularFile (home.getChildFile ("small.txt")));
    for (const char* name : { "folder", "pipe", "missing" })
        EXPECT_FALSE (platform::isRegularFile (home.getChildFile (name))) << name;
    EXPECT_FALSE (platform::isRegularFile (juce::File ("/dev/null")));
    kelvotest::Sandbox::clearHome();
}

TEST (SafeFiles, FailedReadsSayWhyInOneLine)
{
    kelvotest::Sandbox::clearHome();
    const auto home = kelvotest::Sandbox::home();
    kelvotest::writeText (home.getChildFile ("big.txt"), juce::String::repeatedString ("x", 2048));
    home.getChildFile ("folder").createDirectory();
    ASSERT_EQ (::mkfifo (home.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    // The link is followed before the file type is judged, so a link to a device counts as the
    // device.
    ASSERT_EQ (::symlink ("/dev/zero", home.getChildFile ("zero").getFullPathName().toRawUTF8()), 0);

    using platform::FileRead;
    const struct
    {
        const char* name;
        FileRead result;
        const char* words;
    } cases[] = {
        { "missing", FileRead::missing, "no file " },
        { "folder", FileRead::notRegular, " is not a regular file" },
        { "pipe", FileRead::notRegular, " is not a regular file" },
        { "zero", FileRead::notRegular, " is not a regular file" },
        { "big.txt", FileRead::tooLarge, " is larger than 1.0 KB" },
    };
    for (const auto& c : cases)
    {
        const auto file = home.getChildFile (c.name);
        // Filled beforehand so that a failed read which cleared or partly overwrote the caller's
        // block would show.
        juce::MemoryBlock data ("kept", 4);
        EXPECT_EQ (platform::readWholeFile (file, data, 1024), c.result) << c.name;
        EXPECT_EQ (data, juce::MemoryBlock ("kept", 4)) << c.name << ": a failed read changes nothing";
        const auto why = platform::describeRead (c.result, file, 1024);
        // The cap of 1024 bytes is worded as 1.0 KB, and the full path is in the message whatever
        // the reason.
        EXPECT_TRUE (why.contains (c.words) && why.contains (file.getFullPathName())) << why;
    }
    juce::MemoryBlock data;
    EXPECT_EQ (platform::readWholeFile (home.getChildFile ("big.txt"), data, 2048), FileRead::ok);
    EXPECT_EQ (data.getSize(), 2048u);
    kelvotest::Sandbox::clearHome();
}

TEST (UserFolders, ApplicationDataFollowsTheConfigVariableWhenAbsolute)
{
    const juce::String saved (std::getenv ("XDG_CONFIG_HOME"));
    const auto other = kelvotest::Sandbox::home().getChildFile ("elsewhere");

    ::setenv ("XDG_CONFIG_HOME", other.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (platform::applicationDataFolder(), other);

    // One expected folder serves both remaining cases: a relative value is treated as if the
    // variable were not set.
    const auto fallback = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    ::setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (platform::applicationDataFolder(), fallback);
    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (platform::applicationDataFolder(), fallback);

    ::setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}
