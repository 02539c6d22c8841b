/*
 * Makes and reads the audio and text files that tests use as input or inspect as output. The two
 * audio writers pick a format from the extension, open a stream and hand it to a format writer;
 * one generates a sine in chunks and the other stores a given buffer. The remaining helpers build
 * a pulse in memory, write text unchanged, and load a WAV file with its format details.
 */
#include "support/AudioFiles.h"

namespace kelvotest
{
bool writeSineFile (const juce::File& file, double sampleRate, int channels, int bitsPerSample, double seconds,
                    double frequency, float amplitude)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file continues at its end, so an old file has to go first.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned) channels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it exists. Releasing only after the null check means the
    // stream is still deleted when no writer could be made.
    stream.release();

    // Rounding keeps a product that falls just below a whole number from losing a frame.
    const int total = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> chunk (channels, 4096);
    for (int done = 0; done < total;)
    {
        // The last chunk may be shorter: 10000 frames are written as 4096, 4096 and 1808.
        const int n = std::min (4096, total - done);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                chunk.setSample (c, i,
                                 amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                               (done + i) / sampleRate));
        if (! writer->writeFromAudioSampleBuffer (chunk, 0, n))
            return false;
        done += n;
    }
    return true;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     int bitsPerSample)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    // The quality is an index into the format's own options. Ogg takes the last one, and the other
    // formats use 0.
    const int quality = file.hasFileExtension ("ogg") ? format->getQualityOptions().size() - 1 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Every channel gets the same samples. The peak equals height at centreSeconds and falls to about
// 0.61 of it one width away. The width divides the time, so it must not be zero.
juce::AudioBuffer<float> gaussianPulse (double sampleRate, double seconds, double centreSeconds, double width,
                                        float height, int channels)
{
    juce::AudioBuffer<float> audio (channels, (int) std::llround (seconds * sampleRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = (double) i / sampleRate - centreSeconds;
        const auto v = (float) (height * std::exp (-0.5 * t * t / (width * width)));
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, v);
    }
    return audio;
}

juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // The two false arguments select UTF-8 without a byte order mark, and the null line ending
    // leaves the text's own line breaks as they are.
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

WavContents readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    // The true argument has the stream deleted if no reader can be made from it; otherwise the
    // reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    WavContents wav;
    if (reader == nullptr)
        return wav;
    wav.opened = true;
    wav.sampleRate = reader->sampleRate;
    wav.bitsPerSample = reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    // The buffer takes its size from the file before reading, since read fills only the space it
    // is given. Integer samples arrive converted to float, so bitsPerSample and floatingPoint are
    // what still tell how they were stored.
    wav.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}
} // namespace kelvotest
