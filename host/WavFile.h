#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include "platform/ReplacingFile.h"

// A 32-bit float WAV file written block by block as audio is made, so memory stays flat however long
// the audio. It replaces its target only when finished (see platform::ReplacingFile): a refused or
// failed write leaves whatever was there.
class WavFileWriter
{
public:
    WavFileWriter (const juce::File& target, double sampleRate, int numChannels);

    bool isReady() const { return writer != nullptr; }
    // refused: the target is not a regular file; failed: it could not be written.
    platform::ReplacingFile::Status getStatus() const { return status; }
    const juce::String& getError() const { return error; }

    // Appends the first numSamples of each channel.
    bool write (const juce::AudioBuffer<float>& audio, int numSamples);
    // Completes the file's header and puts the file in place.
    bool finish();

private:
    bool fail (const juce::String& message);

    juce::File target;
    platform::ReplacingFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    platform::ReplacingFile::Status status;
    juce::String error;
};

// Writes the whole buffer as a 32-bit float WAV file; the status is committed on success.
platform::ReplacingFile::Status writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                               double sampleRate, juce::String& error);
