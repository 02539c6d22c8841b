/*
 * Runs the host's commands, mainly params and render, and compares the printed text, WAV files,
 * saved state and error lines with fixed expectations. Input files are made under tempFile names
 * before a run, and what it wrote is read back afterwards. Refusals sit in tables of arguments and
 * messages, which a loop passes to runHost and failedInOneLine. The last test compares the peak
 * memory of a short and a long render.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <set>
#include <sys/stat.h>

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::runHost;
using kelvotest::tempFile;
} // namespace

TEST (KelvoHostParams, ListsEveryParameterOncePerRow)
{
    const auto run = runHost ({ "params" });
    ASSERT_EQ (run.exitCode, 0);
    juce::StringArray lines;
    lines.addLines (run.output.trimEnd());
    // One heading and 464 parameters. Line i therefore holds index i - 1, and the row of parameter
    // 240 is lines[1 + 240].
    ASSERT_EQ (lines.size(), 465);
    EXPECT_EQ (lines[0], "index\tid\tname\tdefault\tmin\tmax\tautomatable\ttext");

    std::set<juce::String> ids;
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        // The empty last argument turns off quote handling, so a quote mark in a name would not
        // hide a tab.
        fields.addTokens (lines[i], "\t", "");
        ASSERT_EQ (fields.size(), 8) << lines[i];
        EXPECT_EQ (fields[0].getIntValue(), i - 1);
        ids.insert (fields[1]);
    }
    // The set drops repeats, so a full count means that no id occurs twice.
    EXPECT_EQ (ids.size(), 464u);
    // These rows pin down both the order and the text form. The last column shows the default as
    // text: division 4 reads "1/8." and a switch at 1 reads "On". Delay Sync is the row here that
    // cannot be automated.
    EXPECT_EQ (lines[1 + 240], "240\ttrimStart0\tTrim Start 1\t0\t0\t1\t1\t0.0000000");
    EXPECT_EQ (lines[1 + 256], "256\tdlySync0\tDelay Sync 1\t1\t0\t1\t0\tOn");
    EXPECT_EQ (lines[1 + 257], "257\tdlyDiv0\tDelay Division 1\t4\t0\t8\t1\t1/8.");
    EXPECT_EQ (lines[1 + 239], "239\tmasterBfr\tMaster Buffer\t0.482\t0\t1\t1\t0.482");
    EXPECT_EQ (lines[1 + 360], "360\teqHp0\tEQ HP 1\t20\t20\t20000\t1\t20 Hz");
}

TEST (KelvoHostRender, WritesTheRequestedLengthAsStereoFloat)
{
    const auto out = tempFile ("render.wav");
    const auto run = runHost ({ "render", "-o", out.getFullPathName(), "--bpm", "120", "--bars", "1", "--rate", "44100",
                                "--block", "100", "--set", "level0=-12", "--offline" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wav = kelvotest::readWav (out);
    ASSERT_TRUE (wav.opened);
    EXPECT_EQ (wav.audio.getNumChannels(), 2);
    // Both checks are needed, since a WAV can also hold 32-bit integers.
    EXPECT_EQ (wav.bitsPerSample, 32u);
    EXPECT_TRUE (wav.floatingPoint);
    EXPECT_DOUBLE_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.audio.getNumSamples(), 88200); // one bar of 4/4 at 120 BPM
}

TEST (KelvoHostRender, SavedStateCarriesParameters)
{
    const auto state = tempFile ("state.bin");
    auto run = runHost ({ "render", "-o", tempFile ("a.wav").getFullPathName(), "--seconds", "0.1", "--set",
                          "level3=-20", "--save-state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The block is the framework's binary wrapper of the state tree.
    juce::MemoryBlock data;
    ASSERT_TRUE (state.loadFileAsData (data));
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    // getXmlFromBinary returns null for data without the framework's header, and the lines below
    // use the pointer.
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    // Stays false if level3 is missing as well as if its value is off. The value should be -20, so
    // adding 20 leaves about 0, with a small allowance for rounding.
    bool found = false;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "level3")
            found = std::abs (param->getDoubleAttribute ("value") + 20.0) < 1.0e-4;
    EXPECT_TRUE (found);

    // The file just saved must also be accepted as input. Its content was checked in the XML
    // above, so the exit code is enough here.
    run = runHost ({ "render", "-o", tempFile ("b.wav").getFullPathName(), "--seconds", "0.1", "--state",
                     state.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

TEST (KelvoHostRender, BadArgumentsGiveOneLineAndExitTwo)
{
    // The rows cover a missing output, values that are no plain number, a block of 0, an unknown
    // parameter, a setting without "=", files that do not exist, an option without its value, and
    // unknown words. "0x10" is listed because C's strtod would read it as 16.
    const juce::StringArray cases[] = {
        { "render" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--bpm", "fast" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--bpm", "0x10" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--block", "0" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--set", "nosuch=1" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--set", "level0" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--state", "/nonexistent/state.bin" },
        { "render", "-o", tempFile ("x.wav").getFullPathName(), "--midi", "/nonexistent/a.mid" },
        { "render", "--bars" },
        { "render", "--frobnicate" },
        { "nosuchcommand" },
    };
    for (const auto& args : cases)
    {
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (args))) << args.joinIntoString (" ");
    }
}

TEST (KelvoHostRender, SamplesLoadIntoTheirSlotsOrStopTheRun)
{
    const auto good = tempFile ("good.wav");
    ASSERT_TRUE (kelvotest::writeSineFile (good, 44100, 2, 16, 0.2));
    kelvotest::writeText (tempFile ("junk.wav"), "not audio");
    const auto out = tempFile ("sampled.wav").getFullPathName();

    // Slots may be given in any order, and two of them may load the same file.
    const auto run = runHost ({ "render", "-o", out, "--seconds", "0.1", "--sample", "6=" + good.getFullPathName(),
                                "--sample", "0=" + good.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;

    // One bad sample stops the run even when another is good, as with slots 1 and 5. Slot 8 is out
    // of range and gets the same message as a missing slot number or an empty file name.
    const struct
    {
        juce::StringArray args;
        const char* message;
    } failures[] = {
        { { "--sample", "3=" + tempFile ("junk.wav").getFullPathName() },
          "slot 3 failed: Not an audio format this system can open" },
        { { "--sample", "2=" + tempFile ("nowhere.wav").getFullPathName() }, "slot 2 missing" },
        { { "--sample", "1=" + good.getFullPathName(), "--sample", "5=" + tempFile ("bad.kvdrum").getFullPathName() },
          "slot 5 failed: Not a sound recipe this version knows" },
        { { "--sample", "8=" + good.getFullPathName() }, "--sample needs SLOT=FILE" },
        { { "--sample", good.getFullPathName() }, "--sample needs SLOT=FILE" },
        { { "--sample", "1=" }, "--sample needs SLOT=FILE" },
    };
    // The table above took only the path. The file must exist before the loop runs, or slot 5
    // would be reported as missing and not as failed.
    kelvotest::writeText (tempFile ("bad.kvdrum"), "no recipe here");
    for (const auto& f : failures)
    {
        juce::StringArray args { "render", "-o", out, "--seconds", "0.1" };
        args.addArray (f.args);
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (args), "kelvo-host: " + juce::String (f.message)))
            << f.message;
    }
}

TEST (KelvoHostRender, EveryCommandHasHelp)
{
    for (const char* command : { "params", "render" })
    {
        // render without -o is an error, but --help must succeed without it.
        const auto run = runHost ({ command, "--help" });
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("usage: kelvo-host " + juce::String (command))) << run.output;
    }
}

TEST (KelvoHostRender, LimitsRepeatsAndOddInputsAreNamedInOneLine)
{
    const auto out = tempFile ("limits.wav").getFullPathName();
    const auto good = tempFile ("limits-good.wav");
    ASSERT_TRUE (kelvotest::writeSineFile (good, 48000, 1, 16, 0.1));
    // The pipe and the folder below have names ending in .wav, so the refusal has to come from
    // what they are and not from their extension.
    const auto pipe = tempFile ("limits-pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = tempFile ("limits-folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    // Turning ticks into time divides by the ticks per quarter note, so a file that gives 0 has no
    // usable timing and must be refused.
    const auto divisionZero = tempFile ("division0.mid");
    // A header chunk with one track and 0 ticks per quarter note, then an empty track.
    const juce::uint8 midi[] = { 'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                 0,   'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xff, 0x2f, 0 };
    ASSERT_TRUE (divisionZero.replaceWithData (midi, sizeof (midi)));

    // The frame limit is the largest signed 32-bit number. At 48000 Hz, 44739.24 s are 2147483520
    // frames and still fit, while 44739.25 s are 2147484000 and do not. The value 1e39 is beyond a
    // float, which ends near 3.4e38.
    const struct
    {
        juce::StringArray args;
        juce::String message;
    } cases[] = {
        { { "--rate", "5e7" }, "--rate needs a number from 8000 to 768000" },
        { { "--seconds", "44739.25" },
          "a render holds at most 2147483647 frames (44739.24 s at 48000 Hz): this one would be longer" },
        { { "--bars", "1e6" }, "a render holds at most 2147483647 frames" },
        { { "-o", out }, "-o is given twice" },
        { { "--bars", "1", "--seconds", "1" }, "--bars and --seconds both give the length: give one" },
        { { "--rate", "44100", "--rate", "48000" }, "--rate is given twice" },
        { { "--sample", "3=" + good.getFullPathName(), "--sample", "3=" + good.getFullPathName() },
          "--sample names slot 3 twice" },
        { { "--set", "level0=-3", "--set", "level0=-6" }, "--set gives \"level0\" twice" },
        { { "--set", "level0=1e39" }, "--set level0=1e39: the value is beyond the range of any parameter" },
        { { "--sample", "0=" + pipe.getFullPathName() },
          "slot 0: " + pipe.getFullPathName() + " is not a regular file" },
        { { "--sample", "4=" + folder.getFullPathName() },
          "slot 4: " + folder.getFullPathName() + " is not a regular file" },
        { { "--midi", divisionZero.getFullPathName() },
          "MIDI file " + divisionZero.getFullPathName() + " has a time division of 0" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { "render", "-o", out, "--seconds", "0.01" };
        // Rows that set the length themselves must not also get the short default, or the host
        // would complain of a repeated --seconds or of two lengths. The -o stays in both forms,
        // which is why the row with a single -o counts as giving it twice.
        if (c.args.contains ("--seconds") || c.args.contains ("--bars"))
            args = { "render", "-o", out };
        args.addArray (c.args);
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (args), "kelvo-host: " + c.message))
            << args.joinIntoString (" ");
    }
    // All the rows above aimed at this file, so none of the refused runs may have left it behind.
    EXPECT_FALSE (juce::File (out).exists());

    // The other commands take each option once as well.
    const juce::StringArray repeats[] = {
        { "generate", "--kind", "kick", "--kind", "snare" },
        { "generate", "--kind", "kick", "-o", out, "-o", out },
        { "preset", "list", "--state", out, "--state", out },
    };
    for (const auto& args : repeats)
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (args), "kelvo-host: ")) << args.joinIntoString (" ");
    // The input is a WAV and not a recipe, so this message also shows that the repeated option is
    // reported ahead of the file's content.
    EXPECT_TRUE (kelvotest::failedInOneLine (runHost ({ "recipe", good.getFullPathName(), "-o", out, "-o", out }),
                                             "kelvo-host recipe: -o is given twice"));
}

TEST (KelvoHostRender, MemoryStaysFlatHoweverLongTheRender)
{
    // Two minutes of stereo float audio are 46 MB: written block by block as they are rendered, they
    // add nothing to what the host holds.
    const auto out = tempFile ("long.wav");
    // The short render gives the baseline: subtracting it removes what the host needs for a render
    // of any length.
    const auto shortRun = kelvotest::peakKilobytes (
        { "render", "-o", out.getFullPathName(), "--seconds", "1", "--offline" });
    // Runs second so that the file read at the end of the test is the two-minute one.
    const auto longRun = kelvotest::peakKilobytes (
        { "render", "-o", out.getFullPathName(), "--seconds", "120", "--offline" });
    // A reading of 0 on either side would make the difference below meaningless.
    ASSERT_GT (shortRun, 0);
    ASSERT_GT (longRun, 0);
    // The limit is 16 MB. Holding the whole render would take 120 x 48000 frames x 2 channels x 4
    // bytes, or 46080000 bytes, far above it.
    EXPECT_LT (longRun - shortRun, 16 * 1024) << shortRun << " KB for a second, " << longRun << " KB for two minutes";

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and true has the stream deleted if the file cannot be
    // opened as a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 120 * 48000);
    EXPECT_EQ (reader->numChannels, 2u);
}
