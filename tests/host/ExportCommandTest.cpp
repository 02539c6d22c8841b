/*
 * Runs the export command with lists of words and checks its exit code, the lines it prints and
 * the WAV files those lines name. hitFile writes the samples before the command that loads them
 * starts, and linesOf splits the output so that the tests can take headings and paths by position.
 * Everything the tests write goes under one temporary folder.
 */
#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
using kelvotest::HostOutput;

const kelvotest::HostCommand runExport { "export" };

juce::File cliFolder() { return kelvotest::tempFile ("cli-export"); }

// A short decaying tone as a sample file.
juce::String hitFile (const juce::String& name, double hz)
{
    // 0.2 s at 48 kHz; the level falls to 1/e every 2400 samples, so about 1.8 % of it is left at
    // the end.
    juce::AudioBuffer<float> audio (1, 9600);
    for (int i = 0; i < 9600; ++i)
        audio.setSample (
            0, i,
            0.6f * (float) (std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0) * std::exp (-i / 2400.0)));
    const auto file = cliFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT, which returns without a value and so cannot stand in a function
    // that returns one.
    EXPECT_TRUE (kelvotest::writeAudioFile (file, audio, 48000.0, 24));
    return file.getFullPathName();
}

juce::StringArray linesOf (const kelvotest::HostRun& run)
{
    // Trailing line ends are cut first, so that they do not count as an extra line in the size
    // checks.
    return juce::StringArray::fromLines (run.output.trimEnd());
}
} // namespace

TEST (ExportCommand, WritesTheCardsFilesForTheDefaultPattern)
{
    const auto out = cliFolder().getChildFile ("out");
    out.deleteRecursively();
    const auto run = runExport ({ "-o", out.getFullPathName(), "--sample", "0=" + hitFile ("kick.wav", 60.0),
                                  "--sample", "1=" + hitFile ("hat.wav", 6000.0), "--sample",
                                  "3=" + hitFile ("snare.wav", 220.0) });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto lines = linesOf (run);
    // A heading and a path for the track, the same for the master, then a heading and three paths.
    ASSERT_EQ (lines.size(), 8) << run.output;
    EXPECT_EQ (lines[0], juce::String::fromUTF8 ("[TRACK 1 \xc2\xb7 KICK] 32 STEPS"));
    EXPECT_EQ (lines[2], "[MASTER MIX] 32 STEPS");
    EXPECT_EQ (lines[4], "[ALL TRACKS] 3 FILES");

    const juce::File folder = juce::File (lines[1]).getParentDirectory();
    EXPECT_EQ (folder.getParentDirectory(), out);
    // The folder's name carries the time of the export, so only its shape can be checked.
    EXPECT_TRUE (std::regex_match (folder.getFileName().toStdString(),
                                   std::regex (R"(Kelvo Export \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")))
        << folder.getFileName();
    // KICK is expected twice: in its own row and among all tracks.
    const char* const expected[] = { "Kelvo 01 KICK 120bpm.wav", "Kelvo MASTER 120bpm.wav", "Kelvo 01 KICK 120bpm.wav",
                                     "Kelvo 02 SNARE 120bpm.wav", "Kelvo 03 CLOSED HH 120bpm.wav" };
    const int pathLines[] = { 1, 3, 5, 6, 7 };
    for (int i = 0; i < 5; ++i)
    {
        const juce::File file (lines[pathLines[i]]);
        EXPECT_EQ (file.getFileName(), expected[i]);
        const auto wav = kelvotest::readWav (file);
        ASSERT_TRUE (wav.opened) << lines[pathLines[i]];
        EXPECT_EQ (wav.audio.getNumChannels(), 2);
        EXPECT_TRUE (wav.floatingPoint);
        EXPECT_EQ (wav.sampleRate, 48000.0);
        // 32 sixteenths at 120 BPM last 0.125 s each, 4 s in all.
        EXPECT_EQ (wav.audio.getNumSamples(), 192000);
    }
}

TEST (ExportCommand, OneRowAtTheHostsTempo)
{
    const auto out = cliFolder().getChildFile ("tempo");
    const auto run = runExport ({ "-o", out.getFullPathName(), "--bpm", "93.6", "--only", "master", "--sample",
                                  "0=" + hitFile ("kick.wav", 60.0) });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = linesOf (run);
    ASSERT_EQ (lines.size(), 2) << run.output;
    EXPECT_EQ (lines[0], "[MASTER MIX] 32 STEPS");
    // The name rounds the tempo but the length does not: 246153 samples, where 94 BPM would give
    // 245106.
    EXPECT_TRUE (lines[1].endsWith ("/Kelvo MASTER 94bpm.wav")) << lines[1];
    // 32 sixteenths at 93.6 BPM, not at 94.
    EXPECT_EQ (kelvotest::readWav (juce::File (lines[1])).audio.getNumSamples(),
               (int) (32 * 60.0 / 93.6 * 0.25 * 48000.0));
}

TEST (ExportCommand, NothingPlaysButTheSelectedTrackIsWritten)
{
    const auto run = runExport (
        { "-o", cliFolder().getChildFile ("silent").getFullPathName(), "--set", "instrumentType=4" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = linesOf (run);
    // No sample is loaded, so the selected track is the only row followed by a path.
    // instrumentType counts from 0 and the heading from 1.
    ASSERT_EQ (lines.size(), 4) << run.output;
    EXPECT_EQ (lines[0], juce::String::fromUTF8 ("[TRACK 5 \xc2\xb7 CLAP] NO SAMPLE"));
    EXPECT_TRUE (lines[1].endsWith ("/Kelvo 05 CLAP 120bpm.wav"));
    EXPECT_EQ (lines[2], "[MASTER MIX] NOTHING PLAYS");
    EXPECT_EQ (lines[3], "[ALL TRACKS] 0 FILES");
}

TEST (ExportCommand, BadCommandLinesFailWithStatusTwo)
{
    const auto out = cliFolder().getChildFile ("bad").getFullPathName();
    const auto notAFolder = kelvotest::writeText (cliFolder().getChildFile ("file"), "x").getFullPathName();
    // Each list breaks one rule: nothing given, no value after -o, an unknown row, a tempo of 0, a
    // rate that is no number, an unknown option, an unknown setting, and a plain file where a
    // folder is needed.
    for (const auto& words :
         { juce::StringArray {}, juce::StringArray { "-o" }, juce::StringArray { "-o", out, "--only", "mix" },
           juce::StringArray { "-o", out, "--bpm", "0" }, juce::StringArray { "-o", out, "--rate", "x" },
           juce::StringArray { "-o", out, "--loud" }, juce::StringArray { "-o", out, "--set", "nope=1" },
           juce::StringArray { "-o", notAFolder } })
        EXPECT_TRUE (kelvotest::failedInOneLine (runExport (words, HostOutput::standardError)))
            << words.joinIntoString (" ");
}
