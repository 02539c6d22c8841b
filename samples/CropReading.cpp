// Reading a long file for its crop: the overview the window is chosen on, and the preview of a window.
#include "samples/CropReading.h"
#include "samples/SampleBank.h"
#include "platform/SafeFiles.h"
#include <cmath>

namespace
{
// A fixed block keeps memory use the same however long the file is.
constexpr int kBlockFrames = 32768;
constexpr float kLoudFraction = 0.1f; // of the peak: where the window starts when the overlay opens

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    // Opening a pipe or device would block or never end.
    if (! platform::isRegularFile (file))
        return {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The negated comparison also turns away a NaN rate, which a plain test for zero or less would
    // let through.
    if (reader == nullptr || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0) ||
        reader->sampleRate > SampleBank::kHighestRate)
        return {};
    return reader;
}
} // namespace

CropReading::Overview CropReading::overview (const juce::File& file)
{
    Overview result;
    const auto reader = openReader (file);
    if (reader == nullptr)
        return result;

    const juce::int64 length = reader->lengthInSamples;
    const int channels = juce::jmin ((int) reader->numChannels, 2);
    // The start values are inverted, low above high, so a column that no sample reaches can be
    // recognised after the read.
    std::vector<float> lows ((size_t) kColumns, 1.0e9f), highs ((size_t) kColumns, -1.0e9f);
    juce::AudioBuffer<float> block (channels, kBlockFrames);

    for (juce::int64 at = 0; at < length; at += kBlockFrames)
    {
        const int frames = (int) juce::jmin<juce::int64> (kBlockFrames, length - at);
        // A failed block discards all columns gathered so far: the caller gets a fresh Overview
        // with valid still false.
        if (! reader->read (&block, 0, frames, at, true, channels > 1))
            return {};
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* samples = block.getReadPointer (ch);
            for (int i = 0; i < frames; ++i)
            {
                // Multiplying before dividing, in 64 bits, spreads the frames evenly. With
                // 2,880,000 frames a column spans 6,000, so frame 6,000 lands in column 1 and the
                // last frame in 479, never past the end.
                const auto column = (size_t) ((at + i) * kColumns / length);
                const float v = std::isfinite (samples[i]) ? samples[i] : 0.0f;
                lows[column] = std::min (lows[column], v);
                highs[column] = std::max (highs[column], v);
            }
        }
    }

    float peak = 0.0f;
    for (size_t c = 0; c < lows.size(); ++c)
    {
        // A file with fewer frames than columns leaves gaps: with 100 frames, frame 1 falls in
        // column 4 and columns 1 to 3 stay untouched. They become flat zero.
        if (lows[c] > highs[c])
            lows[c] = highs[c] = 0.0f;
        peak = std::max (peak, std::max (-lows[c], highs[c]));
    }

    int startColumn = 0;
    // A silent file skips the division by zero and keeps its flat columns and a start of 0.
    if (peak > 0.0f)
    {
        for (size_t c = 0; c < lows.size(); ++c)
        {
            lows[c] /= peak;
            highs[c] /= peak;
        }
        // If no earlier column is loud enough, the last one must hold the peak, so the loop need
        // not test it.
        startColumn = kColumns - 1;
        for (int c = 0; c < kColumns - 1; ++c)
            if (std::max (highs[(size_t) c], -lows[(size_t) c]) >= kLoudFraction)
            {
                startColumn = c;
                break;
            }
    }

    result.lows = std::move (lows);
    result.highs = std::move (highs);
    result.seconds = (double) length / reader->sampleRate;
    // The order matters: seconds times startColumn is a double, while startColumn / kColumns alone
    // would be an integer division giving 0.
    result.firstLoud = result.seconds * startColumn / kColumns;
    result.valid = true;
    return result;
}

SampleBuffer::Ptr CropReading::preview (const juce::File& file, double startSeconds)
{
    const auto reader = openReader (file);
    if (reader == nullptr)
        return {};

    const double rate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;
    const auto span = (juce::int64) (kWindowSeconds * rate);
    // The latest start that still leaves a full window, or 0 for a shorter file. In a 100-second
    // file a start at 95 seconds is moved back to 70.
    const juce::int64 limit = length - span >= 1 ? length - span : 0;
    const auto first = juce::jlimit<juce::int64> (
        0, limit, (juce::int64) std::llround (std::isfinite (startSeconds) ? startSeconds * rate : 0.0));
    // A file shorter than the window yields all its frames, so the preview may last less than 30
    // seconds.
    const int count = (int) juce::jmin (length - first, span);
    if (count <= 0)
        return {};

    const int channels = juce::jmin ((int) reader->numChannels, 2);
    SampleBuffer::Ptr preview (new SampleBuffer());
    preview->audio.setSize (channels, count);
    if (! reader->read (&preview->audio, 0, count, first, true, channels > 1))
        return {};
    preview->sampleRate = rate;
    preview->numChannels = channels;
    preview->numSamples = count;
    return preview;
}
