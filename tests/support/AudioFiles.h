#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

namespace kelvotest
{
// Writes a sine test file (WAV or AIFF by extension) with the given format; returns false on failure.
bool writeSineFile (const juce::File& file, double sampleRate, int channels, int bitsPerSample, double seconds,
                    double frequency = 440.0, float amplitude = 0.5f);
// Writes a buffer as an audio file whose format follows the extension (WAV, AIFF, FLAC or Ogg);
// 32 bits in a WAV means floating point. Returns false on failure.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     int bitsPerSample);

// A Gaussian pulse (standard deviation in seconds) of the given height centred at centreSeconds.
juce::AudioBuffer<float> gaussianPulse (double sampleRate, double seconds, double centreSeconds, double width,
                                        float height, int channels = 1);

// Writes text to a file as it stands, creating its folder; returns the file.
juce::File writeText (const juce::File& file, const juce::String& text);

// A WAV file read back whole. `opened` is false, and the rest empty, when it is missing or no WAV file.
struct WavContents
{
    bool opened = false;
    double sampleRate = 0.0;
    unsigned bitsPerSample = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> audio; // every channel, every sample frame
};

WavContents readWav (const juce::File& file);
} // namespace kelvotest
