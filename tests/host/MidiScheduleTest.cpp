#include <gtest/gtest.h>

#include "host/MidiSchedule.h"
#include "support/Sandbox.h"

namespace
{
// Writes a one-track standard MIDI file; each event is (tick, message).
juce::File writeMidi (const juce::String& name, int ticksPerQuarter,
                      const std::vector<std::pair<double, juce::MidiMessage>>& events)
{
    juce::MidiMessageSequence track;
    for (const auto& [tick, message] : events)
    {
        auto m = message;
        m.setTimeStamp (tick);
        track.addEvent (m);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    const auto target = kelvotest::tempFile (name);
    juce::FileOutputStream out (target);
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (file.writeTo (out));
    return target;
}

struct Taken
{
    int offset;
    juce::MidiMessage message;
};

std::vector<Taken> takeAll (MidiSchedule& schedule, juce::int64 start, int numSamples)
{
    juce::MidiBuffer block;
    schedule.takeBlock (start, numSamples, block);
    std::vector<Taken> taken;
    for (const auto event : block)
        taken.push_back ({ event.samplePosition, event.getMessage() });
    return taken;
}
} // namespace

TEST (MidiSchedule, FortyThousandRepeatedNotesAreReadInOnePass)
{
    // The same note struck 40,000 times without a note-off: each strike ends the one before at its
    // own time. Paired by searching ahead and inserting into the middle of the list, this took half
    // a minute; in one pass it takes milliseconds. The bound is wide enough for any machine.
    constexpr int kNotes = 40000;
    std::vector<std::pair<double, juce::MidiMessage>> events;
    for (int i = 0; i < kNotes; ++i)
        events.push_back ({ (double) i, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) });
    const auto file = writeMidi ("many.mid", 96, events);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    MidiSchedule schedule;
    juce::String error;
    ASSERT_TRUE (readMidiFile (file, 120.0, 48000.0, schedule, error)) << error;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    ASSERT_EQ (schedule.size(), 2 * kNotes - 1);
    // 96 ticks to the quarter note at 120 BPM and 48 kHz: 250 samples a tick.
    const auto taken = takeAll (schedule, 0, 250 * kNotes);
    ASSERT_EQ ((int) taken.size(), 2 * kNotes - 1);
    EXPECT_TRUE (taken[0].message.isNoteOn());
    for (int i = 1; i < kNotes; ++i)
    {
        const auto& off = taken[(size_t) (2 * i - 1)];
        const auto& on = taken[(size_t) (2 * i)];
        ASSERT_TRUE (off.message.isNoteOff() && on.message.isNoteOn()) << i;
        ASSERT_EQ (off.offset, 250 * i);
        ASSERT_EQ (on.offset, 250 * i);
    }
}

TEST (MidiSchedule, NotesEndedByTheirOwnNoteOffsGetNoOtherEnd)
{
    const auto file = writeMidi ("pairs.mid", 480,
                                 { { 0.0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90) },
                                   { 240.0, juce::MidiMessage::noteOff (1, 40) },
                                   { 480.0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90) },
                                   { 480.0, juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90) },
                                   { 500.0, juce::MidiMessage::controllerEvent (1, 7, 100) },
                                   { 960.0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0) } });
    MidiSchedule schedule;
    juce::String error;
    ASSERT_TRUE (readMidiFile (file, 120.0, 48000.0, schedule, error)) << error;
    // Only notes are kept, a note on another channel is another note, a velocity of 0 ends a note.
    const auto taken = takeAll (schedule, 0, 48001);
    const struct
    {
        int offset, channel;
        bool on;
    } expected[] = { { 0, 1, true }, { 12000, 1, false }, { 24000, 1, true }, { 24000, 2, true }, { 48000, 1, false } };
    ASSERT_EQ (taken.size(), std::size (expected));
    for (size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ (taken[i].offset, expected[i].offset) << i;
        EXPECT_EQ (taken[i].message.getChannel(), expected[i].channel) << i;
        EXPECT_EQ (taken[i].message.isNoteOn(), expected[i].on) << i;
    }
}

TEST (MidiSchedule, EachEventIsLookedAtOnceHoweverSmallTheBlocks)
{
    constexpr int kEvents = 16384;
    constexpr int kSamples = 48000;
    MidiSchedule schedule;
    for (int i = 0; i < kEvents; ++i)
        schedule.add ((juce::int64) i * kSamples / kEvents,
                      juce::MidiMessage::noteOn (1, 36 + i % 12, (juce::uint8) 100));

    // Many events on one sample read back as the framework's own buffer of them does.
    MidiSchedule crowded;
    juce::MidiBuffer expected;
    for (int i = 0; i < 1000; ++i)
    {
        const auto m = juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) (1 + i % 127));
        crowded.add (7 + i / 500, m);
        expected.addEvent (m, 7 + i / 500);
    }
    juce::MidiBuffer block;
    crowded.takeBlock (0, 10, block);
    ASSERT_EQ (block.getNumEvents(), expected.getNumEvents());
    EXPECT_EQ (block.data, expected.data);

    int delivered = 0;
    for (juce::int64 position = 0; position < kSamples; ++position)
        for (const auto& t : takeAll (schedule, position, 1))
        {
            EXPECT_EQ (t.offset, 0);
            ++delivered;
        }
    EXPECT_EQ (delivered, kEvents);
    // Once each, plus one look per block at the event that is not yet due.
    EXPECT_LE (schedule.eventsExamined(), (juce::int64) kEvents + kSamples);
}

TEST (MidiSchedule, ALateNoteStaysLate)
{
    // At 480 ticks to the quarter note, 120 BPM and 48 kHz a tick is 50 samples: tick 85,899,366 is
    // sample 4,294,968,300, which counted in 32 bits came round to sample 1004.
    const auto file = writeMidi ("late.mid", 480,
                                 { { 85899366.0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } });
    MidiSchedule schedule;
    juce::String error;
    ASSERT_TRUE (readMidiFile (file, 120.0, 48000.0, schedule, error)) << error;
    ASSERT_EQ (schedule.size(), 1);
    EXPECT_TRUE (takeAll (schedule, 0, 48000).empty());
    const auto due = takeAll (schedule, 4294968300LL - 10, 20);
    ASSERT_EQ (due.size(), 1u);
    EXPECT_EQ (due[0].offset, 10);
}
