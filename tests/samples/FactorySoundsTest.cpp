/*
 * Checks which folder belongs to each track slot, which files in it are listed, and which audio
 * files count as valid factory sounds. The tests work on real files under the sandbox home, which
 * the fixture empties before and after each one, so what one test creates never shows up in the
 * next. That matters because listing a slot creates its folder, and two tests check whether
 * folders exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

namespace
{
class FactorySounds : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }
};
} // namespace

TEST_F (FactorySounds, OneFolderPerTrackKindForSlotsZeroToFive)
{
    const auto root = kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets/Factory Sounds");
    const char* const names[] = { "Kick", "Closed hh", "Open hh", "Snare", "Clap", "FM" };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (SampleBank::factoryFolder (s), root.getChildFile (names[s])) << s;
    // Slots outside 0 to 5 have no factory folder: they give an empty File and an empty list.
    for (int s : { 6, 7, -1, 8 })
    {
        EXPECT_EQ (SampleBank::factoryFolder (s), juce::File()) << s;
        EXPECT_TRUE (SampleBank::factoryFiles (s).isEmpty()) << s;
    }
    EXPECT_FALSE (root.exists()); // asking for a folder creates nothing
}

TEST_F (FactorySounds, FilesAreListedByExtensionAndSortedIgnoringCase)
{
    const auto folder = SampleBank::factoryFolder (0);
    // The list must keep mixed-case extensions and the hidden file, and leave out c.txt.
    for (const char* name : { "b.wav", "A.WAV", "c.txt", "d.kvdrum", ".hidden.aiff", "e.Aif" })
        kelvotest::writeText (folder.getChildFile (name), "x");
    // A folder whose name ends in .wav must not be listed as a sound.
    folder.getChildFile ("e.wav").createDirectory();

    juce::StringArray names;
    for (const auto& f : SampleBank::factoryFiles (0))
        names.add (f.getFileName());
    EXPECT_EQ (names, juce::StringArray ({ ".hidden.aiff", "A.WAV", "b.wav", "d.kvdrum", "e.Aif" }));

    // This call has to come before the check below, since the listing is what creates the folder.
    EXPECT_TRUE (SampleBank::factoryFiles (4).isEmpty());
    EXPECT_TRUE (SampleBank::factoryFolder (4).isDirectory()); // created on first listing
}

TEST_F (FactorySounds, ValidFilesAreShortUncompressedAt44Or48Kilohertz)
{
    const auto folder = kelvotest::Sandbox::home().getChildFile ("valid");
    // Each rejected row breaks one rule: length, sample rate, bit depth (32 and 8) or the
    // uncompressed format. Exactly 30.0 s is still accepted, while 30.1 s is not.
    const struct
    {
        const char* name;
        double rate;
        int bits;
        double seconds;
        bool valid;
    } cases[] = {
        { "ok48x24.wav", 48000, 24, 30.0, true }, { "ok44x16.aif", 44100, 16, 1.0, true },
        { "caps.AIF", 44100, 16, 1.0, true },     { "long.wav", 48000, 24, 30.1, false },
        { "fast.wav", 96000, 24, 1.0, false },    { "float.wav", 48000, 32, 1.0, false },
        { "eight.wav", 48000, 8, 1.0, false },    { "lossless.flac", 48000, 16, 1.0, false },
    };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // Rounded and not truncated, so a product that lands a hair under a whole number does not
        // lose a frame.
        juce::AudioBuffer<float> audio (1, (int) std::llround (c.rate * c.seconds));
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        // Fatal, because a file that was never written is also invalid, and the rows that expect a
        // rejection would then pass for the wrong reason.
        ASSERT_TRUE (kelvotest::writeAudioFile (file, audio, c.rate, c.bits)) << c.name;
        EXPECT_EQ (SampleBank::isValid (file, formats), c.valid) << c.name;
    }

    kelvotest::writeText (folder.getChildFile ("text.wav"), "not audio");
    kelvotest::writeText (folder.getChildFile ("junk.kvdrum"), "hello\nkind=kick\n");
    const auto pipe = folder.getChildFile ("pipe.wav");
    // Opening a named pipe to read normally blocks until a writer appears, so isValid has to turn
    // it down without such an open or the test would hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const char* name : { "text.wav", "junk.kvdrum", "pipe.wav", "missing.wav" })
        EXPECT_FALSE (SampleBank::isValid (folder.getChildFile (name), formats)) << name;
}
