/*
 * Writes small audio and recipe files into a sandbox folder, decodes them with SampleBank::decode
 * and checks the audio, rate and error texts that come back. An empty title stands for success; a
 * failure has a title, no audio and a rate of zero. The second argument of decode is a crop start
 * in seconds, and the tests pass -1 where no crop is chosen. The last three tests skip files and
 * call SampleBank::resample directly, comparing it with a plain run of the JUCE interpolator and
 * bounding its time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>

#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

namespace
{
// Home is cleared both before and after each test, so leftovers of an aborted run can't reach the
// next one. An existing file would, for instance, make the creation of the named pipe fail.
class SampleDecoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelvotest::Sandbox::clearHome();
        folder = kelvotest::Sandbox::home().getChildFile ("decode");
        folder.createDirectory();
    }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    juce::File folder;
};

juce::AudioBuffer<float> fiftyHertz (double rate, double seconds, float amplitude = 0.5f)
{
    // Rounding matters for lengths such as 600.01 s at 1000 Hz: the product may fall just short of
    // 600010, and a plain cast would then lose a frame.
    juce::AudioBuffer<float> audio (1, (int) std::llround (rate * seconds));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / rate));
    return audio;
}

// Zero frames are allowed and give an empty buffer, which one of the failure cases writes to disk.
juce::AudioBuffer<float> constant (int frames, float value)
{
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, value);
    return audio;
}

// Compares magnitudes, so a negative peak counts as well. Among equal peaks the first one wins.
int peakIndex (const juce::AudioBuffer<float>& audio, int channel)
{
    const float* s = audio.getReadPointer (channel);
    return (int) (std::max_element (s, s + audio.getNumSamples(),
                                    [] (float a, float b) { return std::abs (a) < std::abs (b); }) -
                  s);
}
} // namespace

TEST_F (SampleDecoding, RatesOtherThan44And48KilohertzAreResampledInTime)
{
    // A 1 ms Gaussian pulse at 0.5 s must come out at 0.5 s of the output rate, at its height.
    const struct
    {
        const char* name;
        double rate;
        int bits;
        double seconds;
        double rateOut;
        int framesOut;
    } cases[] = {
        { "kept44.wav", 44100, 16, 1.0, 44100, 44100 },  { "kept48.aif", 48000, 24, 1.0, 48000, 48000 },
        { "kept48.flac", 48000, 24, 1.0, 48000, 48000 }, { "down96.wav", 96000, 24, 5.0, 48000, 240000 },
        { "up22.flac", 22050, 16, 1.0, 48000, 48000 },   { "down88.wav", 88200, 32, 1.0, 48000, 48000 },
        { "up32.aif", 32000, 16, 1.0, 48000, 48000 },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (kelvotest::writeAudioFile (file, kelvotest::gaussianPulse (c.rate, c.seconds, 0.5, 0.001, 0.8f),
                                                c.rate, c.bits))
            << c.name;

        const auto d = SampleBank::decode (file, -1.0);
        ASSERT_TRUE (d.title.isEmpty()) << c.name << ": " << d.title << " / " << d.detail;
        EXPECT_EQ (d.sampleRate, c.rateOut) << c.name;
        EXPECT_EQ (d.audio.getNumSamples(), c.framesOut) << c.name;
        EXPECT_EQ (d.audio.getNumChannels(), 1) << c.name;
        // The pulse sits at half a second whatever the file's length, so its peak belongs at 22050
        // or 24000. A resampler that left its own delay in the output would move it by more than
        // the one frame allowed.
        EXPECT_NEAR (peakIndex (d.audio, 0), 0.5 * c.rateOut, 1.0) << c.name;
        EXPECT_NEAR (d.audio.getMagnitude (0, 0, d.audio.getNumSamples()), 0.8f, 0.01f) << c.name;
        EXPECT_FALSE (d.tooLong);
        EXPECT_TRUE (d.recipe.isEmpty());
    }
}

TEST_F (SampleDecoding, LossyOggDecodesAtItsOwnRate)
{
    const auto file = folder.getChildFile ("pulse.ogg");
    ASSERT_TRUE (
        kelvotest::writeAudioFile (file, kelvotest::gaussianPulse (44100, 1.0, 0.5, 0.002, 0.8f, 2), 44100, 16));
    const auto d = SampleBank::decode (file, -1.0);
    ASSERT_TRUE (d.title.isEmpty()) << d.detail;
    // Lossy coding is no reason to resample: 44100 Hz stays as it is.
    EXPECT_EQ (d.sampleRate, 44100.0);
    EXPECT_EQ (d.audio.getNumChannels(), 2);
    // Looks at the second channel and allows three frames, because lossy coding can shift the
    // highest sample slightly.
    EXPECT_NEAR (peakIndex (d.audio, 1), 22050, 3);
}

TEST_F (SampleDecoding, FlacAndOggCarryTheNegativeHalfOfTheWave)
{
    // A sine at 0.9 of full scale: half its samples are negative, which the framework's FLAC reader
    // shifts into place. Lossless files come back within their quantisation, Ogg within its coding.
    juce::AudioBuffer<float> wave (2, 4800);
    for (int i = 0; i < wave.getNumSamples(); ++i)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * 441.0 * i / 48000.0;
        wave.setSample (0, i, 0.9f * (float) std::sin (phase));
        // The second channel is a negated cosine, so channels that were swapped or duplicated
        // would miss the tolerance as well.
        wave.setSample (1, i, -0.9f * (float) std::cos (phase));
    }
    // One step of 16-bit audio is about 3.1e-5 and one of 24-bit audio about 1.2e-7, so the
    // lossless limits allow a few steps. Ogg gets a much wider one.
    const struct
    {
        const char* name;
        int bits;
        float tolerance;
    } cases[] = { { "wave16.flac", 16, 1.0e-4f }, { "wave24.flac", 24, 1.0e-6f }, { "wave.ogg", 16, 0.05f } };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (kelvotest::writeAudioFile (file, wave, 48000, c.bits)) << c.name;
        const auto d = SampleBank::decode (file, -1.0);
        ASSERT_TRUE (d.title.isEmpty()) << c.name << ": " << d.title << " / " << d.detail;
        ASSERT_EQ (d.audio.getNumChannels(), 2) << c.name;
        ASSERT_EQ (d.audio.getNumSamples(), 4800) << c.name;
        float worst = 0.0f, lowest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4800; ++i)
            {
                worst = std::max (worst, std::abs (d.audio.getSample (ch, i) - wave.getSample (ch, i)));
                lowest = std::min (lowest, d.audio.getSample (ch, i));
            }
        EXPECT_LT (worst, c.tolerance) << c.name;
        // The wave reaches down to -0.9. This check names the lost negative half directly, apart
        // from the general error above.
        EXPECT_LT (lowest, -0.85f) << c.name;
    }
}

TEST_F (SampleDecoding, KeepsTheFirstTwoOfManyChannels)
{
    juce::AudioBuffer<float> six (6, 4800);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < six.getNumSamples(); ++i)
            six.setSample (c, i, 0.1f * (float) (c + 1) * (float) std::sin (0.01 * i));
    const auto file = folder.getChildFile ("six.wav");
    ASSERT_TRUE (kelvotest::writeAudioFile (file, six, 48000, 32));

    const auto d = SampleBank::decode (file, -1.0);
    ASSERT_EQ (d.audio.getNumChannels(), 2);
    EXPECT_NEAR (d.audio.getMagnitude (0, 0, 4800), 0.1f, 1e-4f);
    EXPECT_NEAR (d.audio.getMagnitude (1, 0, 4800), 0.2f, 1e-4f);
}

TEST_F (SampleDecoding, ACropTakesThirtySecondsAndIsPulledBackFromTheEnd)
{
    // Each sample holds its own frame index, so the window's first frame can be read off the audio.
    constexpr float kScale = 1.0f / 2097152.0f; // 2^-21: every index up to 2^21 is exact
    const int frames = 1464000;                 // 30.5 s at 48 kHz
    juce::AudioBuffer<float> ramp (1, frames);
    for (int i = 0; i < frames; ++i)
        ramp.setSample (0, i, (float) i * kScale);
    const auto file = folder.getChildFile ("long.wav");
    ASSERT_TRUE (kelvotest::writeAudioFile (file, ramp, 48000, 32));

    const struct
    {
        double crop;
        // The window is 30 s, or 1440000 frames, so the latest start in this file is 1464000 -
        // 1440000 = 24000. A crop at 29 s asks for frame 1392000 and is pulled back to 24000, as
        // is one at 1000 s, while 0.25 s is used as it stands and gives 12000.
        int firstFrame;
    } cases[] = { { 29.0, 24000 }, { 0.25, 12000 }, { 0.0, 0 }, { 1000.0, 24000 } };
    for (const auto& c : cases)
    {
        const auto d = SampleBank::decode (file, c.crop);
        ASSERT_TRUE (d.title.isEmpty()) << c.crop;
        EXPECT_EQ (d.sampleRate, 48000.0);
        ASSERT_EQ (d.audio.getNumSamples(), 1440000) << c.crop;
        EXPECT_EQ (d.audio.getSample (0, 0), (float) c.firstFrame * kScale) << c.crop;
        // With the first and last frames both exact, the window has the right position and length
        // and was not resampled.
        EXPECT_EQ (d.audio.getSample (0, 1439999), (float) (c.firstFrame + 1439999) * kScale) << c.crop;
    }

    // Without a crop the same file is refused, but the result still reports the full 30.5 s and
    // sets tooLong.
    const auto uncropped = SampleBank::decode (file, -1.0);
    EXPECT_EQ (uncropped.title, "SAMPLE TOO LONG");
    EXPECT_EQ (uncropped.detail, "");
    EXPECT_TRUE (uncropped.tooLong);
    EXPECT_DOUBLE_EQ (uncropped.seconds, 30.5);
    EXPECT_EQ (uncropped.audio.getNumSamples(), 0);
    EXPECT_EQ (uncropped.sampleRate, 0.0);
}

TEST_F (SampleDecoding, LengthLimitsAtThirtySecondsAndTenMinutes)
{
    // At 1 kHz the long files stay small; they come back resampled to 48 kHz.
    const struct
    {
        const char* name;
        int frames;
        double crop;
        const char* title;
        const char* detail;
        int framesOut;
    } cases[] = {
        { "exactly30.wav", 30000, -1.0, "", "", 1440000 },
        { "exactly600.wav", 600000, 10.0, "", "", 1440000 },
        { "over600.wav", 600010, 10.0, "SAMPLE TOO LONG", "Max 10 minutes to choose from", 0 },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (kelvotest::writeAudioFile (file, fiftyHertz (1000, c.frames / 1000.0), 1000, 16));
        const auto d = SampleBank::decode (file, c.crop);
        EXPECT_EQ (d.title, c.title) << c.name;
        EXPECT_EQ (d.detail, c.detail) << c.name;
        EXPECT_EQ (d.audio.getNumSamples(), c.framesOut) << c.name;
        // Stays false for the file over ten minutes too, since the flag marks only a length that
        // choosing a crop can solve.
        EXPECT_FALSE (d.tooLong) << c.name;
    }
}

TEST_F (SampleDecoding, EveryFailureHasItsTitleAndDetail)
{
    using Maker = std::function<bool (const juce::File&)>;
    const auto audio = [] (juce::AudioBuffer<float> buffer, double rate, int bits) -> Maker
    { return [=] (const juce::File& f) { return kelvotest::writeAudioFile (f, buffer, rate, bits); }; };
    const auto text = [] (juce::String content) -> Maker
    {
        return [=] (const juce::File& f)
        {
            kelvotest::writeText (f, content);
            return true;
        };
    };
    const Maker cutShort = [] (const juce::File& f)
    {
        if (! kelvotest::writeAudioFile (f, fiftyHertz (48000, 1.0), 48000, 16))
            return false;
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        // Keeps the first half of the bytes. The header at the front survives and still announces
        // the full second of audio.
        return f.replaceWithData (data.getData(), data.getSize() / 2);
    };
    // Nobody writes to this pipe, and opening one for reading normally blocks until somebody does.
    // The decoder therefore has to turn it down without waiting for data.
    const Maker fifo = [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; };
    // Begins with the lines of a kick recipe and then adds 5 MiB of filler.
    const Maker hugeRecipe = [] (const juce::File& f)
    { return f.replaceWithText ("kvdrum 3\nkind=kick\n" + juce::String::repeatedString ("x", 5 * 1024 * 1024)); };

    // A single bad sample must be enough to refuse the file, whether it comes near the start or at
    // frame 4000 of 4800. Both are written with 32 bits, as integer samples can't hold infinity or
    // NaN.
    auto withInfinity = fiftyHertz (48000, 0.1);
    withInfinity.setSample (0, 100, std::numeric_limits<float>::infinity());
    auto withNaN = fiftyHertz (48000, 0.1);
    withNaN.setSample (0, 4000, std::numeric_limits<float>::quiet_NaN());

    const char* const cantRead = "CAN'T READ THIS FILE";
    const char* const notAudio = "Not an audio format this system can open";
    const char* const notRecipe = "Not a sound recipe this version knows";
    const struct
    {
        const char* name;
        Maker make;
        const char* title;
        const char* detail;
    } cases[] = {
        { "cut.wav", cutShort, "FILE IS INCOMPLETE", "Part of the audio is missing" },
        { "over30.wav", audio (fiftyHertz (1000, 30.5), 1000, 16), "SAMPLE TOO LONG", "" },
        { "over600.aif", audio (fiftyHertz (1000, 600.01), 1000, 16), "SAMPLE TOO LONG",
          "Max 10 minutes to choose from" },
        { "infinity.wav", audio (withInfinity, 48000, 32), cantRead, "The audio data is damaged" },
        { "nan.wav", audio (withNaN, 48000, 32), cantRead, "The audio data is damaged" },
        { "zeros.wav", audio (constant (4800, 0.0f), 48000, 16), "SAMPLE IS SILENT", "This file contains no audio" },
        { "whisper.wav", audio (constant (4800, 5.0e-7f), 48000, 32), "SAMPLE IS SILENT",
          "This file contains no audio" },
        { "empty.wav", audio (constant (0, 0.0f), 48000, 16), cantRead, notAudio },
        { "text.wav", text ("not audio at all"), cantRead, notAudio },
        { "song.mp3", text ("ID3 and no more"), cantRead, notAudio },
        { "pipe.wav", fifo, cantRead, notAudio },
        { "bad.kvdrum", text ("hello\nkind=kick\n"), cantRead, notRecipe },
        { "BAD.KVDRUM", text ("kvdrum 3\nkind=gong\n"), cantRead, notRecipe },
        { "huge.kvdrum", hugeRecipe, cantRead, notRecipe },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (c.make (file)) << c.name;
        const auto d = SampleBank::decode (file, -1.0);
        EXPECT_EQ (d.title, c.title) << c.name;
        EXPECT_EQ (d.detail, c.detail) << c.name;
        EXPECT_EQ (d.audio.getNumSamples(), 0) << c.name;
        EXPECT_EQ (d.sampleRate, 0.0) << c.name;
        // Of all these files, only the one between thirty seconds and ten minutes may set the
        // flag.
        EXPECT_EQ (d.tooLong, juce::String (c.name) == "over30.wav") << c.name;
    }
}

TEST_F (SampleDecoding, ResampleLeavesItsInputAlone)
{
    auto input = kelvotest::gaussianPulse (96000, 0.1, 0.05, 0.001, 0.5f, 2);
    // A deep copy taken before the call. The input isn't const, so the compiler would not object
    // if the resampler filtered it in place.
    const juce::AudioBuffer<float> copy (input);
    const auto out = SampleBank::resample (input, 96000, 48000);
    EXPECT_EQ (out.getNumChannels(), 2);
    EXPECT_EQ (out.getNumSamples(), 4800);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (input.getSample (c, i), copy.getSample (c, i));
}

TEST_F (SampleDecoding, ResamplingGivesTheOutputsOfARunFromRestSampleForSample)
{
    // The run the resampler stands for: a fresh interpolator producing shift + length outputs, the
    // first shift of them dropped (low-passed twice first when going down).
    const auto reference = [] (const juce::AudioBuffer<float>& in, double fromRate)
    {
        // Source frames per output frame: 2 when going from 96 kHz down to 48 kHz, 1/48 when
        // coming up from 1 kHz.
        const double ratio = fromRate / 48000.0;
        const int length = (int) std::ceil ((double) in.getNumSamples() * 48000.0 / fromRate);
        // The windowed sinc interpolator delays its input by 100 source samples, which is 100 /
        // ratio outputs: 50 at 96 kHz and 4800 at 1 kHz. Dropping them puts the sound back at its
        // own time.
        const int shift = (int) std::nearbyint (100.0 / ratio);
        juce::AudioBuffer<float> copy (in);
        if (ratio > 1.0)
            for (int pass = 0; pass < 2; ++pass)
            {
                // Made anew for each pass so that the second starts from rest. The cutoff of 21600
                // Hz lies below 24000 Hz, half the output rate, and removes what would otherwise
                // fold back.
                juce::IIRFilter lowPass;
                lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (fromRate, 21600.0));
                lowPass.processSamples (copy.getWritePointer (0), copy.getNumSamples());
            }
        std::vector<float> all ((size_t) (shift + length));
        juce::WindowedSincInterpolator interpolator;
        // The last argument is the wrap-around length. Zero makes the interpolator go on with
        // silence once the input is used up, instead of looping it.
        interpolator.process (ratio, copy.getReadPointer (0), all.data(), shift + length, copy.getNumSamples(), 0);
        return std::vector<float> (all.begin() + shift, all.end());
    };

    // A fixed seed gives the same noise on each run, so a mismatch can be repeated.
    juce::Random random (19);
    for (const double rate : { 50.0, 1000.0, 22050.0, 32000.0, 44099.0, 88200.0, 96000.0, 192000.0, 768000.0 })
    {
        // Grows with the rate so that the fast inputs still give a useful output: 50 Hz has 20
        // frames and yields 19200, 768 kHz has 3860 and yields 242.
        juce::AudioBuffer<float> in (1, 20 + (int) (rate / 200.0));
        for (int i = 0; i < in.getNumSamples(); ++i)
            in.setSample (0, i, random.nextFloat() - 0.5f);
        const auto out = SampleBank::resample (in, rate, 48000.0);
        const auto expected = reference (in, rate);
        ASSERT_EQ ((size_t) out.getNumSamples(), expected.size()) << rate;
        // Compares the bytes, which is stricter than comparing values: even a zero of the other
        // sign would count as a difference.
        EXPECT_EQ (std::memcmp (out.getReadPointer (0), expected.data(), expected.size() * sizeof (float)), 0)
            << rate << " Hz";
    }
}

TEST_F (SampleDecoding, AVeryLowRateCostsNoMoreThanItsOutput)
{
    // At 1 Hz the dropped outputs of a run from rest would number 4.8 million against the 48,000
    // kept: computed, they took seconds; skipped, the whole call takes a few milliseconds. The bound
    // is wide enough for a loaded machine and the sanitizers.
    juce::AudioBuffer<float> in (1, 1);
    in.setSample (0, 0, 0.5f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto out = SampleBank::resample (in, 1.0, 48000.0);
    // One frame at 1 Hz lasts a whole second, so it becomes 48000 frames.
    EXPECT_EQ (out.getNumSamples(), 48000);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}
