#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include "samples/SampleBuffer.h"
#include "samples/SampleRef.h"

// The sample engine's file-side services, all static and without state: decoding files into playable
// audio, rendering recipes, the sample library file and the factory sounds.
struct SampleBank
{
    //==============================================================================
    // Folders (SampleBank.cpp)

    // The presets folder: Documents/"Kelvo Presets". Sample references are relative to it.
    static juce::File presetsFolder();
    // The folder whose sub-folders are the mounted disks searched for missing samples ("/Volumes").
    static juce::File volumesRoot();
    static void setVolumesRoot (const juce::File& folder);

    //==============================================================================
    // Decoding and recipes (SampleDecoding.cpp, RecipeRendering.cpp)

    // One decoded file, or why it could not be used: an upper-case title and a detail line.
    struct Decoded
    {
        juce::AudioBuffer<float> audio; // 1 or 2 channels; empty on failure
        double sampleRate = 0.0;        // 44100 or 48000 kept, else 48000; 0 on failure
        juce::String title;             // empty on success
        juce::String detail;
        bool tooLong = false; // longer than the window and no crop given: the caller crops
        double seconds = 0.0; // the file's length, set with tooLong
        juce::String recipe;  // the text of a recipe file that rendered
    };

    static constexpr double kWindowSeconds = 30.0;
    static constexpr double kLongestFileSeconds = 600.0;
    static constexpr double kTargetRate = 48000.0;
    // No audio interface runs faster: a file or a host claiming more is not to be trusted with memory.
    static constexpr double kHighestRate = 768000.0;

    // A 30-second window of the file from cropSeconds (negative: no crop), at 44.1 or 48 kHz.
    static Decoded decode (const juce::File& file, double cropSeconds);
    // Windowed-sinc rate conversion, in time with the input; low-passed first when going down.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate);
    // A recipe rendered at 48 kHz, stretched in time and shifted in pitch; empty when it is not a recipe.
    static juce::AudioBuffer<float> renderRecipe (const juce::String& recipe, double stretch, double semitones);
    // Gives a buffer made from an FM recipe the patch the live FM voice plays and its output gain.
    static void attachFM (SampleBuffer& buffer, const juce::String& recipe, double stretch);

    //==============================================================================
    // The sample library, "sample-library.xml" (SampleLibrary.cpp)

    struct Library
    {
        juce::Array<SampleRef> entries[8]; // per slot, oldest first
        juce::Array<juce::int64> times[8]; // when each entry was added, ms since 1970
        juce::Array<SampleRef::Mapping> moves;
    };

    static constexpr int kMaxLibraryEntries = 50;

    static juce::File libraryFile();
    // The library on disk; empty when the file is missing, too big or not XML.
    static Library readLibrary();
    // Replaces the file whole (through a temporary file); a failed write leaves the old one.
    static void writeLibrary (const Library& library);
    // Records ref as the slot's newest entry, drops its older duplicates and keeps the newest 50 overall.
    static void addToLibrary (int slot, const SampleRef& ref);

    //==============================================================================
    // Factory sounds (SampleBank.cpp)

    // The slot's factory folder for slots 0 to 5; an empty file otherwise. Creates nothing.
    static juce::File factoryFolder (int slot);
    // The slot's candidate factory files, sorted by path ignoring case; creates the folder when missing.
    static juce::Array<juce::File> factoryFiles (int slot);
    // True when the file can serve as a factory sound.
    static bool isValid (const juce::File& file, juce::AudioFormatManager& formats);
};
