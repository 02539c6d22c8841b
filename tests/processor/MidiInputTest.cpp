/*
 * Sends MIDI notes into the processor with the transport stopped and checks which voice starts,
 * when, at what pitch and gain, and how it is released. Notes play the track chosen by
 * instrumentType, which the fixture sets to the first one. A test installs a sound, sets its mode,
 * prepares and renders, then reads either the output or the first voice of the pool. Tests with
 * several cases prepare again before each one, so that no voice is left from the case before.
 */
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
class MidiInput : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // With the transport stopped no pattern step adds hits of its own, so what sounds comes
        // from the notes.
        rig->transport.playing = false;
        setParam ("instrumentType", 0.0f);
    }

    static juce::MidiBuffer notes (std::initializer_list<std::tuple<int, int, int>> events) // offset, note, velocity
    {
        juce::MidiBuffer midi;
        // A velocity of 0 stands for a note-off here, so { 100, 60, 0 } releases note 60 at sample
        // 100.
        for (auto [offset, note, velocity] : events)
            midi.addEvent (velocity > 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity)
                                        : juce::MidiMessage::noteOff (1, note),
                           offset);
        return midi;
    }

    // Frequency from the zero crossings of a stretch of the output.
    static double frequency (const juce::AudioBuffer<float>& out, int from, int to)
    {
        int crossings = 0;
        for (int i = from + 1; i < to; ++i)
            if ((out.getSample (0, i - 1) < 0.0f) != (out.getSample (0, i) < 0.0f))
                ++crossings;
        // Each cycle crosses zero twice. At 480 Hz, 10000 samples hold about 200 crossings: 200 /
        // 2 / 0.2083 s = 480 Hz.
        return crossings / 2.0 / ((to - from) / 48000.0);
    }
};
} // namespace

TEST_F (MidiInput, NotesSoundAtTheirOffset)
{
    installSound (*processor, 0, kelvotest::makeBurst (200));
    // Offsets beyond the block play on its last sample.
    struct Case
    {
        int offset, start;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 100, 100 }, Case { 511, 511 }, Case { 700, 511 } })
    {
        rig->prepare (48000.0, 512);
        juce::AudioBuffer<float> out (2, 1024), block (2, 512);
        out.clear();
        // Only the first block carries the note. The second is rendered as well, so a start that
        // slipped past the block's end would show up.
        for (int b = 0; b < 2; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), c.offset);
            block.clear();
            processor->processBlock (block, midi);
            out.copyFrom (0, 512 * b, block, 0, 0, 512);
        }
        EXPECT_EQ (kelvotest::voiceStarts (out.getReadPointer (0), 1024), std::vector<int> { c.start }) << c.offset;
    }
}

TEST_F (MidiInput, ChromaticTracksTransposeFromNote36)
{
    installSound (
        *processor, 0,
        makeSound (48000, [] (int i)
                   { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 480.0 * i / 48000.0); }));
    struct Case
    {
        bool chromatic;
        int note;
        double hz;
    };
    // Note 36 plays the sound as it is and each semitone multiplies the pitch by 2^(1/12): note 43
    // is 7 semitones up, about 719 Hz. Without the track's chromatic bit the note number changes
    // nothing.
    const Case cases[] = {
        { true, 36, 480.0 },  { true, 48, 960.0 },
        { true, 24, 240.0 },  { true, 43, 480.0 * std::pow (2.0, 7.0 / 12.0) },
        { false, 48, 480.0 }, { false, 24, 480.0 },
    };
    for (const auto& c : cases)
    {
        // 0b1 marks the first track as chromatic; 0b100 marks another one, so the played track
        // must ignore the note's pitch.
        processor->setChromaticMask (c.chromatic ? 0b1 : 0b100);
        rig->prepare (48000.0, 512);
        const auto out = rig->render (12000, notes ({ { 0, c.note, 127 } }));
        // The window skips the onset. At 240 Hz it holds about 100 crossings, so 1% allows for
        // roughly one miscounted crossing.
        EXPECT_NEAR (frequency (out, 1000, 11000), c.hz, c.hz * 0.01) << "note " << c.note;
    }
}

TEST_F (MidiInput, SliceModeMapsNotesToSlices)
{
    installSound (*processor, 0, makeSound (48000, [] (int) { return 0.5f; }));
    setParam ("sliceMode0", 1.0f);
    auto& slices = processor->effects.sliceSettings[0];
    slices.count.store (8);
    for (int i = 1; i < 8; ++i)
        slices.start[i].store (i / 8.0f);
    processor->setChromaticMask (1); // slices win over chromatic play

    struct Case
    {
        int note;
        int regionStart;
    };
    // Notes count slices from 36: note 40 is slice 4 and starts at 4/8 of 48000 = 24000. Notes 35
    // and 44 fall outside the 8 slices and start no voice.
    for (const auto& c : { Case { 35, -1 }, Case { 36, 0 }, Case { 40, 24000 }, Case { 43, 42000 }, Case { 44, -1 } })
    {
        rig->prepare (48000.0, 512);
        rig->render (64, notes ({ { 0, c.note, 127 } }));
        const auto& voice = processor->voicePool.voices[0][0];
        EXPECT_EQ (voice.active, c.regionStart >= 0) << "note " << c.note;
        if (voice.active)
        {
            EXPECT_EQ (voice.regionStart, c.regionStart) << "note " << c.note;
            // Were the chromatic bit to win, note 40 would play 4 semitones faster.
            EXPECT_DOUBLE_EQ (std::abs (voice.rate), 1.0);
        }
    }
}

TEST_F (MidiInput, NoteOffReleasesHeldVoicesAtItsOffset)
{
    installSound (*processor, 0, makeSound (48000, [] (int) { return 0.5f; }));
    struct Case
    {
        bool gate;
        bool released;
    };
    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        setParam ("gate0", c.gate ? 1.0f : 0.0f);
        rig->prepare (48000.0, 1024);
        // Note-off 100 samples after the note-on: a 240-sample fade from there, the last at 1/240.
        rig->render (340, notes ({ { 0, 60, 127 }, { 100, 60, 0 } }));
        // A reference into the pool, so the checks after the next render see the voice's new
        // state.
        const auto& voice = processor->voicePool.voices[0][0];
        EXPECT_TRUE (voice.active);
        // 340 samples are the 100 before the note-off plus the whole fade of 240: the counter is
        // at 0 but the voice ends only with the next sample. -1 means no fade has begun.
        EXPECT_EQ (voice.fade, c.released ? 0 : -1);
        rig->render (1);
        EXPECT_EQ (voice.active, ! c.released);
    }
}

TEST_F (MidiInput, NoteOffFindsOnlyTheSelectedTracksVoices)
{
    installSound (*processor, 0, makeSound (48000, [] (int) { return 0.5f; }));
    setParam ("gate0", 1.0f);
    rig->render (64, notes ({ { 0, 60, 127 } }));
    // Selects another track between note-on and note-off, so the note-off looks there and the
    // first track's voice stays held.
    setParam ("instrumentType", 1.0f);
    rig->render (64, notes ({ { 0, 60, 0 } }));
    EXPECT_GT (processor->voicePool.voices[0][0].hold, 1000000);
}

TEST_F (MidiInput, VelocityGivesTheSquaredGainOnAnyChannel)
{
    installSound (*processor, 0, makeSound (48000, [] (int) { return 0.5f; }));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 64), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 1); // ignored
    rig->render (64, midi);
    // 64 / 127 is 0.504, and squared it gives a gain of about 0.254. Channel 16 plays like channel
    // 1.
    EXPECT_NEAR (processor->voicePool.voices[0][0].gain, (64.0f / 127.0f) * (64.0f / 127.0f), 1.0e-6f);
    EXPECT_FALSE (processor->voicePool.voices[0][1].active);
}

TEST_F (MidiInput, FmSoundsInSliceModeTransposeOnlyOnChromaticTracks)
{
    auto fm = makeSound (48000, [] (int) { return 0.0f; });
    fm->hasFM = true;
    fm->fm.valid = true;
    installSound (*processor, 0, fm);
    setParam ("sliceMode0", 1.0f); // an FM sound has no slices: the note plays the sound
    for (bool chromatic : { true, false })
    {
        processor->setChromaticMask (chromatic ? 1 : 0);
        rig->prepare (48000.0, 512);
        rig->render (64, notes ({ { 0, 48, 127 } }));
        ASSERT_TRUE (processor->voicePool.voices[0][0].isFM);
        // Note 48 lies 12 semitones above note 36. The transposition goes to the FM voice itself,
        // as there is no sample to play faster.
        EXPECT_DOUBLE_EQ (processor->voicePool.voices[0][0].fm.semitones, chromatic ? 12.0 : 0.0);
    }
}
