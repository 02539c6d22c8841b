#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>
#include "samples/SampleBuffer.h"

// Reading a file too long to use whole, for choosing its 30-second window: its overview, read once off the
// message thread, and the preview of a window as the file holds it.
struct CropReading
{
    // The file's shape in columns: per column the lowest and highest sample over the file's peak, and where it
    // first gets loud.
    struct Overview
    {
        std::vector<float> lows, highs; // kColumns each when valid
        double seconds = 0.0;           // the file's length
        double firstLoud = 0.0;         // start of the first column reaching a tenth of the peak
        bool valid = false;             // the whole file was read
    };

    static constexpr int kColumns = 480;
    static constexpr double kWindowSeconds = 30.0;

    static Overview overview (const juce::File& file);
    // The 30 seconds from startSeconds at the file's own rate, at most two channels, without the decoder's
    // checks; null when nothing could be read.
    static SampleBuffer::Ptr preview (const juce::File& file, double startSeconds);
};
