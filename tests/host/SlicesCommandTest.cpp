/*
 * Runs the slices command on a click track whose onsets are known and compares the printed start
 * times and count with them. A second test gives it a file that is no audio and faulty options,
 * and expects a one-line failure each time.
 */
#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::HostOutput;

const kelvotest::HostCommand runSlices { "slices" };

juce::File slicesFile (const juce::String& name) { return kelvotest::tempFile ("cli-slices").getChildFile (name); }

// Two seconds of stereo at 48 kHz with a click on every beat of 120 BPM after the first.
juce::File beatFile()
{
    juce::AudioBuffer<float> audio (2, 96000);
    audio.clear();
    // Each click is 480 samples, or 10 ms, of noise that decays to under 1 % by its end, which
    // gives a sharp onset and no overlap with the next beat.
    const auto n = kelvotest::noise (480, 0.8f);
    // A beat is 60 / 120 * 48000 = 24,000 samples, so the clicks start at 0.5, 1.0 and 1.5 s.
    for (int beat = 1; beat < 4; ++beat)
        for (int i = 0; i < 480; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, beat * 24000 + i, n[(size_t) i] * (float) std::exp (-i / 100.0));
    const auto file = slicesFile ("beats.wav");
    file.getParentDirectory().createDirectory();
    // EXPECT, because the ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE (kelvotest::writeAudioFile (file, audio, 48000.0, 24));
    return file;
}
} // namespace

TEST (SlicesCommand, PrintsTheSliceStartsInSecondsAndTheirCount)
{
    const auto run = runSlices ({ beatFile().getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    // Four starts and the line with the count.
    ASSERT_EQ (lines.size(), 5) << run.output;
    // The file opens with silence, yet the first slice starts at 0: three clicks give four slices.
    // The tolerance of 1 ms is 48 samples.
    const double expected[] = { 0.0, 0.5, 1.0, 1.5 };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (lines[i].getDoubleValue(), expected[i], 0.001) << lines[i];
    EXPECT_EQ (lines[4], "4 slices");

    // Four bars of sixteenths over two seconds hold them all too; a deaf slicer finds them as well.
    EXPECT_TRUE (
        runSlices ({ beatFile().getFullPathName(), "--bars", "4", "--sens", "0" }).output.endsWith ("4 slices\n"));
}

TEST (SlicesCommand, BadFilesAndOptionsFailWithStatusTwo)
{
    // The name ends in .wav, so it is the content that gets the file refused.
    const auto junk = kelvotest::writeText (slicesFile ("junk.wav"), "not audio at all");
    const auto bad = runSlices ({ junk.getFullPathName() }, HostOutput::standardError);
    EXPECT_TRUE (kelvotest::failedInOneLine (bad));
    EXPECT_TRUE (bad.output.contains ("CAN'T READ THIS FILE")) << bad.output;

    const auto file = beatFile().getFullPathName();
    // Apart from the empty line, each case names a readable file, so the option must be what
    // fails.
    for (const auto& words : { juce::StringArray {}, juce::StringArray { file, "--sens", "2" },
                               juce::StringArray { file, "--bars", "x" }, juce::StringArray { file, "--loud" } })
        EXPECT_TRUE (kelvotest::failedInOneLine (runSlices (words, HostOutput::standardError)))
            << words.joinIntoString (" ");
}
