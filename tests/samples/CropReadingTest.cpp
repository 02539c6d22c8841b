/*
 * Checks the column overview and the 30-second preview that CropReading makes from an audio file.
 * Most tests write a synthetic file with lateFile(), whose onset and levels are known exactly, so
 * the expected columns, frames and peaks can be worked out by hand. Unreadable input must come
 * back as an invalid overview and a null preview.
 */
#include <gtest/gtest.h>

#include "samples/CropReading.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::tempFile;

constexpr double kFileRate = 8000.0;

// A mono file: silence, then a full-scale square wave from loudFrom seconds on (a ramp to half scale in the second
// channel when stereo).
juce::File lateFile (const juce::String& name, double seconds, double loudFrom, int channels = 1)
{
    // The left channel alternates 20 frames at 0.5 with 20 at -0.5, a 200 Hz square wave at this
    // rate. The second channel holds 0.25 over the whole file, also before loudFrom. With loudFrom
    // equal to seconds the loop writes nothing and a mono file stays silent.
    juce::AudioBuffer<float> audio (channels, (int) (seconds * kFileRate));
    audio.clear();
    for (int i = (int) (loudFrom * kFileRate); i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (i / 20) % 2 == 0 ? 0.5f : -0.5f);
    if (channels > 1)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (1, i, 0.25f);
    const auto file = tempFile (name);
    EXPECT_TRUE (kelvotest::writeAudioFile (file, audio, kFileRate, 32));
    return file;
}

TEST (CropReading, TheOverviewIsNormalisedToThePeakAndStartsAtTheFirstLoudColumn)
{
    // 48 seconds over 480 columns is 0.1 s, or 800 frames, per column. Column 300 begins at 30 s,
    // well inside the square wave, and holds whole periods of it, so after division by the 0.5
    // peak it reaches both 1 and -1.
    const auto overview = CropReading::overview (lateFile ("late.wav", 48.0, 12.0));
    ASSERT_TRUE (overview.valid);
    ASSERT_EQ (overview.lows.size(), 480u);
    ASSERT_EQ (overview.highs.size(), 480u);
    EXPECT_DOUBLE_EQ (overview.seconds, 48.0);
    EXPECT_DOUBLE_EQ (overview.firstLoud, 12.0); // column 120 of 480
    EXPECT_FLOAT_EQ (overview.highs[0], 0.0f);
    EXPECT_FLOAT_EQ (overview.highs[300], 1.0f);
    EXPECT_FLOAT_EQ (overview.lows[300], -1.0f);
}

TEST (CropReading, TheRightChannelCountsAndASilentFileStartsAtZero)
{
    // The left channel is silent until 39 s, so both results rest on the right one: 0.25 over the
    // common peak of 0.5 gives 0.5, and its sound at frame 0 puts firstLoud at zero.
    const auto stereo = CropReading::overview (lateFile ("stereo.wav", 40.0, 39.0, 2));
    ASSERT_TRUE (stereo.valid);
    EXPECT_FLOAT_EQ (stereo.highs[10], 0.5f) << "the right channel's constant over the left's peak";
    EXPECT_DOUBLE_EQ (stereo.firstLoud, 0.0);

    // A silent file has a peak of zero, and its columns must still read 0 and not the NaN of a
    // division by it.
    const auto silent = CropReading::overview (lateFile ("silent.wav", 40.0, 40.0));
    ASSERT_TRUE (silent.valid);
    EXPECT_DOUBLE_EQ (silent.firstLoud, 0.0);
    EXPECT_FLOAT_EQ (silent.highs[200], 0.0f);
}

TEST (CropReading, AFileThatCannotBeReadGivesNoOverviewAndNoPreview)
{
    const auto text = kelvotest::writeText (tempFile ("text.wav"), "no sound in here");
    const auto folder = tempFile ("folder.wav");
    folder.createDirectory();
    // All three names end in .wav, so the extension alone must not be enough to get a result.
    for (const auto& file : { text, folder, tempFile ("missing.wav") })
    {
        const auto overview = CropReading::overview (file);
        EXPECT_FALSE (overview.valid) << file.getFileName();
        EXPECT_TRUE (overview.lows.empty());
        EXPECT_EQ (CropReading::preview (file, 0.0), nullptr) << file.getFileName();
    }
}

TEST (CropReading, APreviewIsThirtySecondsAtTheFilesOwnRateWithinTheFile)
{
    const auto file = lateFile ("preview.wav", 45.0, 10.0, 2);
    struct Case
    {
        double start;
        int first; // the file's frame the preview begins at
    };
    // The file lasts 45 s, so a 30 s window can begin at 15 s at the latest: a start of 20 is
    // pulled back to frame 15 * 8000 = 120000, and a negative one is raised to 0.
    const Case cases[] = { { 0.0, 0 }, { 10.0, 80000 }, { 20.0, 120000 }, { -5.0, 0 } };
    for (const auto& c : cases)
    {
        const auto preview = CropReading::preview (file, c.start);
        ASSERT_NE (preview, nullptr) << c.start;
        EXPECT_EQ (preview->numSamples, 240000) << c.start;
        EXPECT_EQ (preview->numChannels, 2);
        EXPECT_DOUBLE_EQ (preview->sampleRate, kFileRate);
        // The wave sets in at 10 s, which is frame 80000; a preview that begins earlier opens on
        // silence.
        const float expected = c.first >= 80000 ? ((c.first / 20) % 2 == 0 ? 0.5f : -0.5f) : 0.0f;
        EXPECT_FLOAT_EQ (preview->audio.getSample (0, 0), expected) << c.start;
    }
    // 12 s is 96000 frames, fewer than the 240000 of a full window, so the asked start of 5 s has
    // no effect.
    const auto shortPreview = CropReading::preview (lateFile ("short.wav", 12.0, 0.0), 5.0);
    ASSERT_NE (shortPreview, nullptr);
    EXPECT_EQ (shortPreview->numSamples, 96000) << "a file shorter than the window plays whole";
}
} // namespace
