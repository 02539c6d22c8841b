#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include "synthesis/FMPatch.h"

// One playable sound. Reference counted and never changed once published, so every thread reads a
// buffer it holds a reference to without a lock. Only the loader, the slot renderer and the crop
// audition create them; the audio thread never destroys a slot buffer.
struct SampleBuffer : juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<SampleBuffer>;

    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    int numChannels = 1;
    int numSamples = 0;
    int sourceNumSamples = 0;             // in a derived render: the frame count of its source
    float pitch = 0.0f;                   // semitones baked into a derived render
    double stretch = 1.0;                 // stretch baked into a derived render
    juce::String recipe;                  // recipe text of a synthesized sound
    const SampleBuffer* source = nullptr; // the source of a derived render; identity only
    bool resynth = false;
    bool hasFM = false;
    drum::FMPatch fm;
    double fmGain = 1.0;
};
