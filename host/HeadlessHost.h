#pragma once
#include "processor/PluginProcessor.h"

// Drives one processor the way a plug-in host does: created through the plug-in entry, bus layout
// checked, prepared, fed blocks under a play head (tempo, position, playing, offline) and destroyed.
class HeadlessHost
{
public:
    struct Transport
    {
        double bpm = 120.0;
        double sampleRate = 48000.0;
        int blockSize = 512;
        bool offline = false;
        bool playing = true;
        double startPpq = 0.0;
    };

    HeadlessHost();
    ~HeadlessHost();

    KelvoProcessor& processor() { return *kelvo; }

    // Sets a parameter in its own units; false with a message for an unknown ID or a bad value.
    bool setParameter (const juce::String& id, float value, juce::String& error);
    // Sets each "ID=VALUE" (the parameter's own units), as --set gives them; stops at the first bad one.
    bool setParameters (const juce::StringArray& assignments, juce::String& error);

    bool loadState (const juce::File& file, juce::String& error);

    // Requests a sample or recipe file (.kvdrum) for a slot 0 to 7, as a drop onto the editor would.
    void loadSample (int slot, const juce::File& file);
    // Waits until the loader has served every request; false when it has not within the time.
    bool waitForSamples (int timeoutMs);
    bool saveState (const juce::File& file, juce::String& error);

    // Prepares the processor and puts the play head at the transport's start.
    void prepare (const Transport& transport);

    // Renders the next numSamples in blocks; MIDI events are timed in samples from the start of the run.
    void render (juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi = {});

    juce::int64 samplesRendered() const { return position; }

private:
    struct PlayHead;
    std::unique_ptr<KelvoProcessor> kelvo;
    std::unique_ptr<PlayHead> playHead;
    Transport settings;
    juce::int64 position = 0;
    juce::AudioBuffer<float> block;
};

// Reads a standard MIDI file's note events as a buffer timed in samples at the given tempo and rate
// (the file's quarter notes are laid on the render's tempo).
bool readMidiFile (const juce::File& file, double bpm, double sampleRate, juce::MidiBuffer& out, juce::String& error);
