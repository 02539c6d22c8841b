/*
 * Pins down how a sound computed in doubles becomes the final float buffer, and how its loudness
 * is measured. finish takes a left and a right channel, with an empty right one for mono; the
 * expected lengths and samples show a cut some way after the last audible sample, a fade at the
 * end and one gain that brings the peak to -1 dB. The loudness tests mostly compare two readings
 * of 48 kHz sines, so they rest on differences and not on absolute levels.
 */
#include "synthesis/Finishing.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kelvotest::kPi;

// 10 to the power of -1/20, the value the largest sample is scaled to.
constexpr float kMinusOneDb = 0.8912509381337456f;

std::vector<double> impulseThenSilence (size_t length, double height = 1.0)
{
    std::vector<double> x (length, 0.0);
    x[0] = height;
    return x;
}

TEST (Finish, SilenceGivesTheEmptyBuffer)
{
    // Values as small as 1e-9 count as silence too. Scaling such a peak to -1 dB would multiply it
    // by almost 900 million.
    const std::vector<std::vector<double>> silent = {
        {}, std::vector<double> (500, 0.0), { 0.0, 1e-9, -1e-9, 0.0 }, { 1e-10 }
    };
    for (const auto& left : silent)
    {
        const auto out = drum::finish (left, {});
        EXPECT_EQ (out.getNumChannels(), 0);
        EXPECT_EQ (out.getNumSamples(), 0);
    }
    const std::vector<double> zeros (10, 0.0);
    EXPECT_EQ (drum::finish (zeros, zeros).getNumChannels(), 0);
}

TEST (Finish, LoneImpulseKeepsFiveMillisecondsOfTail)
{
    const auto out = drum::finish (impulseThenSilence (1000, -0.5), {});
    ASSERT_EQ (out.getNumChannels(), 1);
    // The impulse itself plus 240 samples, which is 5 ms at 48 kHz.
    ASSERT_EQ (out.getNumSamples(), 241);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), -kMinusOneDb);
    for (int i = 1; i < 241; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f);
}

TEST (Finish, TailEndsAtTheLastSampleAboveSeventyDecibelsDown)
{
    std::vector<double> x (5000, 0.0);
    x[0] = 1.0;
    // Seventy decibels down is a ratio of about 0.000316, which lies between this value and the
    // next one.
    x[1000] = 0.00032; // just above -70 dB of the peak
    x[2000] = 0.00031; // just below
    const auto out = drum::finish (x, {});
    EXPECT_EQ (out.getNumSamples(), 1000 + 1 + 240);

    // A sound that never falls below the threshold keeps every sample.
    const std::vector<double> steady (300, 0.25);
    // The 240 samples of tail are not padded on: a sound that is loud to its end has no more
    // samples to keep.
    EXPECT_EQ (drum::finish (steady, {}).getNumSamples(), 300);
}

TEST (Finish, EndIsFoundOnEitherChannel)
{
    const auto left = impulseThenSilence (3000);
    std::vector<double> right (3000, 0.0);
    // The left channel is over after sample 0 and the right one after 500, so a search of the left
    // alone would keep 241 samples instead of 741.
    for (size_t i = 0; i <= 500; ++i)
        right[i] = 0.5 * std::sin (0.3 * static_cast<double> (i)) + 0.01;

    const auto out = drum::finish (left, right);
    ASSERT_EQ (out.getNumChannels(), 2);
    EXPECT_EQ (out.getNumSamples(), 501 + 240);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), kMinusOneDb);
}

TEST (Finish, LastQuarterOfAShortSoundFadesButNeverToZero)
{
    // A quarter of 100 samples is 25, and the gain at sample i is (100 - i) / 25. Sample 75 is
    // therefore still at full level and sample 99 ends at 1/25, not at 0.
    const std::vector<double> x (100, 0.5);
    const auto out = drum::finish (x, {});
    ASSERT_EQ (out.getNumSamples(), 100);
    EXPECT_FLOAT_EQ (out.getSample (0, 74), kMinusOneDb);
    EXPECT_FLOAT_EQ (out.getSample (0, 75), kMinusOneDb); // (100 - 75) / 25
    EXPECT_FLOAT_EQ (out.getSample (0, 76), kMinusOneDb * 24.0f / 25.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 99), kMinusOneDb / 25.0f);
}

TEST (Finish, FadeNeverRunsLongerThanFiveMilliseconds)
{
    // A quarter would be 1000 samples, so the limit of 240 applies: the fade starts at 4000 - 240
    // = 3760 with a gain of 240/240.
    const std::vector<double> x (4000, 0.5);
    const auto out = drum::finish (x, {});
    ASSERT_EQ (out.getNumSamples(), 4000);
    EXPECT_FLOAT_EQ (out.getSample (0, 3759), kMinusOneDb);
    EXPECT_FLOAT_EQ (out.getSample (0, 3760), kMinusOneDb);
    EXPECT_FLOAT_EQ (out.getSample (0, 3999), kMinusOneDb / 240.0f);
}

TEST (Finish, ThreeSampleSoundIsNotFaded)
{
    // A quarter of three samples rounds down to 0, so only the scaling by the peak of 0.4 shows:
    // 0.2 becomes half the peak level and 0.3 three quarters.
    const auto out = drum::finish ({ 0.2, -0.4, 0.3 }, {});
    ASSERT_EQ (out.getNumSamples(), 3);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), kMinusOneDb * 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 1), -kMinusOneDb);
    EXPECT_FLOAT_EQ (out.getSample (0, 2), kMinusOneDb * 0.75f);
}

TEST (Finish, StereoPeakIsSharedByBothChannels)
{
    const std::vector<double> left { 0.1, 0.2, 0.1, 0.05 };
    const std::vector<double> right { -0.4, 0.1, 0.0, 0.2 };
    const auto out = drum::finish (left, right);
    ASSERT_EQ (out.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), -kMinusOneDb);
    // Scaled on its own, the left channel would reach the full level here, since 0.2 is its peak.
    // The shared peak of 0.4 keeps the balance between the channels.
    EXPECT_FLOAT_EQ (out.getSample (0, 1), kMinusOneDb * 0.5f);
}

// Writes the same sine, starting at phase 0, into each channel at 48 kHz.
juce::AudioBuffer<float> sineBuffer (double hz, int samples, int channels = 1, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * kPi * hz * i / 48000.0)));
    return buffer;
}

TEST (Loudness, EmptyBufferMeasuresMinus120)
{
    EXPECT_EQ (drum::loudnessDb (juce::AudioBuffer<float>()), -120.0);
    EXPECT_EQ (drum::loudnessDb (juce::AudioBuffer<float> (2, 0)), -120.0);
}

TEST (Loudness, SameSignalInBothChannelsMeasuresAsMono)
{
    // Adding up the power of both channels would read 3 dB higher for the stereo buffer.
    EXPECT_NEAR (drum::loudnessDb (sineBuffer (1000, 9600, 2)), drum::loudnessDb (sineBuffer (1000, 9600, 1)), 1e-9);
}

TEST (Loudness, SoundsShorterThanTheWindowCountAgainstTheWholeWindow)
{
    const double full = drum::loudnessDb (sineBuffer (1000, 9600));
    // 2400 samples are 50 ms, half of the 100 ms window. Half the energy over the same window
    // reads 3.01 dB lower.
    const double half = drum::loudnessDb (sineBuffer (1000, 2400));
    EXPECT_NEAR (full - half, 10.0 * std::log10 (2.0), 0.1);
}

TEST (Loudness, LoudestTenthOfASecondCounts)
{
    auto buffer = sineBuffer (1000, 48000, 1, 0.05f);
    const double quiet = drum::loudnessDb (buffer);
    // The 4800 raised samples fill one 100 ms window, and ten times the amplitude is 20 dB. An
    // average over the whole second would rise by only about 10.4 dB.
    for (int i = 20000; i < 24800; ++i)
        buffer.setSample (0, i, buffer.getSample (0, i) * 10.0f);
    EXPECT_NEAR (drum::loudnessDb (buffer) - quiet, 20.0, 0.2);
}

TEST (Loudness, WeightingCutsLowsAndLiftsHighs)
{
    // The three sines share amplitude and length, so the differences come from the frequency
    // weighting.
    const double low = drum::loudnessDb (sineBuffer (50, 9600));
    const double mid = drum::loudnessDb (sineBuffer (1000, 9600));
    const double high = drum::loudnessDb (sineBuffer (10000, 9600));
    EXPECT_LT (low, mid - 25.0);
    EXPECT_GT (high, mid + 3.0);
    EXPECT_LT (high, mid + 7.0);
}
} // namespace
