#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// The MIDI events of a run, timed in samples from its start (64 bits: a late event is late, never
// wrapped round to an early one), handed to the processor block by block. Each event is looked at
// once over a whole run, however small the blocks.
class MidiSchedule
{
public:
    // Adds an event; events at the same time keep the order they were added in.
    void add (juce::int64 sample, const juce::MidiMessage& message);
    int size() const { return (int) events.size(); }

    // Appends the events from start up to start + numSamples, timed from start, in order, to out, which
    // holds no later event. Blocks are asked for in order; an event earlier than start is passed over.
    void takeBlock (juce::int64 start, int numSamples, juce::MidiBuffer& out);

    // How many events the blocks taken so far have looked at.
    juce::int64 eventsExamined() const { return examined; }

private:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<Event> events;
    size_t next = 0;
    bool sorted = true;
    juce::int64 examined = 0;
};

// Reads a standard MIDI file's note events, its quarter notes laid on the render's tempo, timed in
// samples at the rate. A note struck again before its note-off ends there first, as a sequencer
// pairs notes. False with a one-line reason for a file that is not a readable regular file or not a
// standard MIDI file timed in quarter notes.
bool readMidiFile (const juce::File& file, double bpm, double sampleRate, MidiSchedule& out, juce::String& error);
