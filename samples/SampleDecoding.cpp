// Turning a file into sound the engine can play: a recipe file is rendered; an audio file is read
// within its 30-second window, checked for truncation, damage and silence, and brought to 48 kHz
// unless it already is at 44.1 or 48 kHz.
#include "samples/SampleBank.h"
#include "platform/SafeFiles.h"
#include <cmath>
#include <limits>

namespace
{
using Decoded = SampleBank::Decoded;

const char* const kCantRead = "CAN'T READ THIS FILE";
const char* const kNotRecipe = "Not a sound recipe this version knows";
const char* const kNotAudio = "Not an audio format this system can open";
const char* const kDamaged = "The audio data is damaged";
const char* const kSilent = "SAMPLE IS SILENT";
const char* const kNoAudio = "This file contains no audio";
const char* const kTooLong = "SAMPLE TOO LONG";

constexpr float kSilenceThreshold = 1.0e-6f;
// The framework's windowed-sinc interpolator answers 100 input samples late.
constexpr double kInterpolatorLatency = 100.0;
constexpr double kAntiAliasHz = 21600.0;

Decoded failure (const juce::String& title, const juce::String& detail)
{
    Decoded d;
    d.title = title;
    d.detail = detail;
    return d;
}

Decoded decodeRecipeFile (const juce::File& file)
{
    juce::String text;
    if (platform::readWholeTextFile (file, text))
    {
        auto audio = SampleBank::renderRecipe (text, 1.0, 0.0);
        if (audio.getNumSamples() > 0)
        {
            Decoded d;
            d.audio = std::move (audio);
            d.sampleRate = SampleBank::kTargetRate;
            d.recipe = text;
            return d;
        }
    }
    return failure (kCantRead, kNotRecipe);
}

// Bytes the audio data of an uncompressed file needs; saturates instead of overflowing on a
// header that claims an absurd length.
juce::int64 expectedDataBytes (juce::int64 frames, juce::int64 channels, juce::int64 bytesPerSample)
{
    const auto perFrame = channels * bytesPerSample;
    if (perFrame <= 0)
        return 0;
    if (frames > std::numeric_limits<juce::int64>::max() / perFrame)
        return std::numeric_limits<juce::int64>::max();
    return frames * perFrame;
}

// Where an interpolator run from rest at speed ratio stands after `outputs` outputs: how many input
// samples it has taken and its position past the last one. The same steps as the interpolator's own
// loop, without computing the outputs.
struct Skipped
{
    juce::int64 taken = 0;
    double position = 1.0;
};

Skipped skipOutputs (double ratio, int outputs)
{
    Skipped s;
    for (int i = 0; i < outputs; ++i)
    {
        while (s.position >= 1.0)
        {
            ++s.taken;
            s.position -= 1.0;
        }
        s.position += ratio;
    }
    return s;
}

// Rounds halves to the even neighbour, whatever the floating-point rounding mode.
double roundHalfEven (double x)
{
    const double lower = std::floor (x);
    const double fraction = x - lower;
    if (fraction < 0.5)
        return lower;
    if (fraction > 0.5)
        return lower + 1.0;
    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
}
} // namespace

SampleBank::Decoded SampleBank::decode (const juce::File& file, double cropSeconds)
{
    if (file.getFileExtension().equalsIgnoreCase (".kvdrum"))
        return decodeRecipeFile (file);

    // Opening a pipe or device would block or never end.
    if (! platform::isRegularFile (file))
        return failure (kCantRead, kNotAudio);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0) ||
        reader->sampleRate > SampleBank::kHighestRate)
        return failure (kCantRead, kNotAudio);

    const double rate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;
    const int fileChannels = (int) reader->numChannels;

    const auto extension = file.getFileExtension().toLowerCase();
    if ((extension == ".wav" || extension == ".aif" || extension == ".aiff") && reader->bitsPerSample != 0)
    {
        const auto expected = expectedDataBytes (length, fileChannels, (juce::int64) reader->bitsPerSample / 8);
        if (std::max<juce::int64> (0, file.getSize()) < expected)
            return failure ("FILE IS INCOMPLETE", "Part of the audio is missing");
    }

    const double seconds = (double) length / rate;
    juce::int64 start = 0, frames = 0;
    if (seconds <= kWindowSeconds)
    {
        frames = std::min ((juce::int64) std::trunc (rate * kWindowSeconds) + 1, length);
    }
    else if (seconds > kLongestFileSeconds)
    {
        return failure (kTooLong, "Max 10 minutes to choose from");
    }
    else if (! (cropSeconds >= 0.0)) // negative, or no number at all: no crop
    {
        auto d = failure (kTooLong, {});
        d.tooLong = true;
        d.seconds = seconds;
        return d;
    }
    else
    {
        // A crop too near the end is pulled back so that the window ends at the file's end.
        frames = (juce::int64) std::trunc (rate * kWindowSeconds);
        const double wanted = std::min (cropSeconds * rate, (double) length);
        start = std::max<juce::int64> (0, std::min ((juce::int64) std::llround (wanted), length - frames));
    }

    if (fileChannels <= 0 || frames <= 0)
        return failure (kSilent, kNoAudio);

    juce::AudioBuffer<float> audio (std::min (fileChannels, 2), (int) frames);
    if (! reader->read (&audio, 0, (int) frames, start, true, fileChannels >= 2))
        return failure (kCantRead, kDamaged);

    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* samples = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                return failure (kCantRead, kDamaged);
            peak = std::max (peak, std::abs (samples[i]));
        }
    }
    if (peak < kSilenceThreshold)
        return failure (kSilent, kNoAudio);

    Decoded d;
    if (rate == 44100.0 || rate == 48000.0)
    {
        d.audio = std::move (audio);
        d.sampleRate = rate;
    }
    else
    {
        d.audio = resample (audio, rate, kTargetRate);
        d.sampleRate = kTargetRate;
    }
    return d;
}

juce::AudioBuffer<float> SampleBank::resample (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate)
{
    const double ratio = fromRate / toRate;
    const int n = buffer.getNumSamples();
    // n x toRate / fromRate is exact for whole rates, so a whole result is not pushed up by rounding.
    const int outLength = (int) std::ceil ((double) n * toRate / fromRate);
    const int shift = (int) roundHalfEven (kInterpolatorLatency / ratio);

    juce::AudioBuffer<float> input (buffer);
    if (ratio > 1.0)
    {
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            juce::IIRFilter lowPass;
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (fromRate, kAntiAliasHz));
            for (int pass = 0; pass < 2; ++pass)
            {
                lowPass.reset();
                lowPass.processSamples (input.getWritePointer (c), n);
            }
        }
    }

    // The first `shift` outputs of a run from rest are dropped. At a very low input rate they would
    // outnumber the kept ones many times over, so the interpolator is instead brought straight to the
    // state they would leave it in: the same input samples taken and the same position between two.
    const auto skipped = skipOutputs (ratio, shift);

    // Zeros follow the input, as the run from rest is fed once the input is used up.
    const auto taken = skipped.taken + (juce::int64) std::ceil ((double) outLength * ratio) + 2;
    std::vector<float> padded ((size_t) std::max<juce::int64> (n, taken) + 1, 0.0f);
    std::vector<float> scratch ((size_t) std::max<juce::int64> (outLength, skipped.taken));

    juce::AudioBuffer<float> output (input.getNumChannels(), outLength);
    for (int c = 0; c < input.getNumChannels(); ++c)
    {
        std::copy (input.getReadPointer (c), input.getReadPointer (c) + n, padded.begin());
        juce::WindowedSincInterpolator interpolator;
        interpolator.reset();
        int offset = 0;
        if (skipped.taken > 0)
        {
            // At speed 1 each output takes one sample and leaves the position where it was (1.0, as
            // after a reset); the last output takes one more and leaves exactly the skipped position.
            const int atRest = (int) skipped.taken - 1;
            interpolator.process (1.0, padded.data(), scratch.data(), atRest, (int) padded.size(), 0);
            interpolator.process (skipped.position, padded.data() + atRest, scratch.data(), 1,
                                  (int) padded.size() - atRest, 0);
            offset = (int) skipped.taken;
        }
        interpolator.process (ratio, padded.data() + offset, output.getWritePointer (c), outLength,
                              (int) padded.size() - offset, 0);
    }
    return output;
}
