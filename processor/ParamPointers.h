#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

#include "processor/EngineSizes.h"

// The value pointers of the parameters the audio thread reads, looked up by ID once when the
// processor is built, so no reader looks a parameter up again. Read without locks by the audio
// thread, the loop export, the state reader and the editor's animation (mute and solo).
struct ParamPointers : EngineSizes
{
    // One track's parameters.
    struct Track
    {
        std::atomic<float>* trimStart = nullptr;
        std::atomic<float>* trimEnd = nullptr;
        std::atomic<float>* pitch = nullptr;
        std::atomic<float>* reverse = nullptr;
        std::atomic<float>* bright = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* lpCutoff = nullptr;
        std::atomic<float>* hpCutoff = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* trkPan = nullptr;
        std::atomic<float>* repeat = nullptr;
        std::atomic<float>* tapeStop = nullptr;
        std::atomic<float>* slStretch = nullptr;
        std::atomic<float>* mute = nullptr;
        std::atomic<float>* solo = nullptr;
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* delay = nullptr;
        std::atomic<float>* reverb = nullptr;
        std::atomic<float>* eq = nullptr;
        std::atomic<float>* phase = nullptr;
        std::atomic<float>* gate = nullptr;
        std::atomic<float>* sliceMode = nullptr;
        std::atomic<float>* mono = nullptr;
        std::atomic<float>* loopOn = nullptr;
        std::atomic<float>* loopStart = nullptr;
        std::atomic<float>* loopEnd = nullptr;
        std::atomic<float>* loopXfade = nullptr;
        std::atomic<float>* loopPing = nullptr;
    };

    Track tracks[kNumTracks];
    std::atomic<float>* comp = nullptr;
    std::atomic<float>* compOn = nullptr;
    std::atomic<float>* masterDrive = nullptr;
    std::atomic<float>* masterFdbk = nullptr;
    std::atomic<float>* masterBfr = nullptr;
    std::atomic<float>* masterVolume = nullptr;
    std::atomic<float>* shuffle = nullptr;
    std::atomic<float>* instrumentType = nullptr;

    void lookUp (juce::AudioProcessorValueTreeState& parameters);
};
