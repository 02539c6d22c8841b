#include "host/MidiSchedule.h"
#include "platform/SafeFiles.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
// Appends an event no earlier than any in the buffer, in the buffer's own layout (time, byte count,
// bytes). The framework's addEvent searches the whole buffer for the place of every event, which
// makes a block crowded with events cost the square of their number.
void appendInOrder (juce::MidiBuffer& buffer, int samplePosition, const juce::MidiMessage& message)
{
    constexpr int kHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    const int size = message.getRawDataSize();
    const int at = buffer.data.size();
    buffer.data.insertMultiple (at, 0, kHeaderBytes + size);
    auto* d = buffer.data.begin() + at;
    juce::writeUnaligned<juce::int32> (d, samplePosition);
    juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) size);
    std::memcpy (d + kHeaderBytes, message.getRawData(), (size_t) size);
}
} // namespace

void MidiSchedule::add (juce::int64 sample, const juce::MidiMessage& message)
{
    sorted = sorted && (events.empty() || events.back().sample <= sample);
    events.push_back ({ sample, message });
}

void MidiSchedule::takeBlock (juce::int64 start, int numSamples, juce::MidiBuffer& out)
{
    if (! sorted)
    {
        std::stable_sort (events.begin() + (std::ptrdiff_t) next, events.end(),
                          [] (const Event& a, const Event& b) { return a.sample < b.sample; });
        sorted = true;
    }
    const auto end = start + numSamples;
    for (; next < events.size(); ++next)
    {
        ++examined;
        const auto& e = events[next];
        if (e.sample >= end)
            break;
        if (e.sample >= start)
            appendInOrder (out, (int) (e.sample - start), e.message);
    }
}

namespace
{
// A note-on (with a velocity) struck while the same note on the same channel still sounds gets a
// note-off at its own time, just before it: one pass, where the framework's pairing searches ahead
// for every note and inserts into the middle of the list.
std::vector<const juce::MidiMessage*> pairedNotes (const juce::MidiMessageSequence& track,
                                                   juce::OwnedArray<juce::MidiMessage>& added)
{
    std::vector<const juce::MidiMessage*> notes;
    std::array<std::array<bool, 128>, 17> sounding {};
    for (const auto* holder : track)
    {
        const auto& m = holder->message;
        if (! m.isNoteOnOrOff())
            continue;
        auto& on = sounding[(size_t) m.getChannel()][(size_t) m.getNoteNumber()];
        if (m.isNoteOn())
        {
            if (on)
            {
                auto* off = added.add (
                    new juce::MidiMessage (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber())));
                off->setTimeStamp (m.getTimeStamp());
                notes.push_back (off);
            }
            on = true;
        }
        else
            on = false;
        notes.push_back (&m);
    }
    return notes;
}
} // namespace

bool readMidiFile (const juce::File& file, double bpm, double sampleRate, MidiSchedule& out, juce::String& error)
{
    juce::MemoryBlock data;
    const auto read = platform::readWholeFile (file, data, platform::kMaxDocumentBytes);
    if (read != platform::FileRead::ok)
    {
        error = platform::describeRead (read, file, platform::kMaxDocumentBytes);
        return false;
    }
    juce::MemoryInputStream stream (data, false);
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream, false))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    const int division = midiFile.getTimeFormat();
    if (division < 0)
    {
        error = "MIDI file " + file.getFullPathName() + " uses SMPTE time, not quarter notes";
        return false;
    }
    if (division == 0)
    {
        error = "MIDI file " + file.getFullPathName() + " has a time division of 0 ticks per quarter note";
        return false;
    }

    // An event this late could never be reached by a render, and its time would not fit the counter.
    constexpr double kNever = 9.0e18;
    const double samplesPerTick = 60.0 / bpm * sampleRate / division;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        juce::OwnedArray<juce::MidiMessage> added;
        for (const auto* m : pairedNotes (*midiFile.getTrack (t), added))
        {
            const double at = std::round (m->getTimeStamp() * samplesPerTick);
            if (at < kNever)
                out.add ((juce::int64) at, *m);
        }
    }
    return true;
}
