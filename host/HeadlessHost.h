#pragma once
#include <functional>
#include "host/MidiSchedule.h"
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

    // Applies a host state block file; false with a one-line reason for a file that cannot be read and
    // for a block the processor would ignore (a host keeps its state then, a command line stops).
    bool loadState (const juce::File& file, juce::String& error);

    // Requests a sample or recipe file (.kvdrum) for a slot 0 to 7, as a drop onto the editor would.
    void loadSample (int slot, const juce::File& file);
    // Waits until the loader has served every request; false when it has not within the time.
    bool waitForSamples (int timeoutMs);
    // Writes the host state block whole (see platform::ReplacingFile); false with a one-line reason.
    bool saveState (const juce::File& file, juce::String& error);

    // Prepares the processor and puts the play head at the transport's start.
    void prepare (const Transport& transport);

    // Renders the next numSamples block by block, handing each block (its whole length) to onBlock
    // as it is made; MIDI events are timed in samples from the start of the run. Stops early, returning
    // false, when onBlock does.
    bool render (juce::int64 numSamples, MidiSchedule& midi,
                 const std::function<bool (const juce::AudioBuffer<float>&)>& onBlock);
    // Renders the next numSamples into out, without MIDI.
    void render (juce::AudioBuffer<float>& out, int numSamples);

    juce::int64 samplesRendered() const { return position; }

private:
    struct PlayHead;
    std::unique_ptr<KelvoProcessor> kelvo;
    std::unique_ptr<PlayHead> playHead;
    Transport settings;
    juce::int64 position = 0;
    juce::AudioBuffer<float> block;
};

// Reads a host state block file (or the Standalone's settings file that keeps one) and checks it as the
// processor does; null with a one-line reason for
// a file that is not a readable regular file or a block the processor would ignore.
std::unique_ptr<juce::XmlElement> readStateFile (const juce::File& file, juce::MemoryBlock& block, juce::String& error);
