/*
 * Checks how requests left in the processor's mailboxes turn into voices, recorded steps and
 * audition output. A test stores a value in a mailbox, renders so that the processor picks it up,
 * then reads the voice pool, the pattern or the rendered samples. The transport starts out
 * stopped, and the recording tests set it rolling themselves. Voices are told apart by their note:
 * 128 for a pad hit, -1 for an audition through the track, 129 for a slice audition.
 */
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
class Mailboxes : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A stopped transport keeps the sequencer from adding voices, so a test can count exactly
        // the ones its own request started.
        rig->transport.playing = false;
    }

    // The pointers lead to the pool's own slots, not to copies. They can still be read after a
    // voice has ended, but the slot may by then hold another voice.
    std::vector<const KelvoProcessor::VoiceState*> activeVoices (int track)
    {
        std::vector<const KelvoProcessor::VoiceState*> out;
        for (const auto& voice : processor->voicePool.voices[track])
            if (voice.active)
                out.push_back (&voice);
        return out;
    }

    static SampleBuffer::Ptr seconds (double length)
    {
        return makeSound ((int) (length * 48000), [] (int i) { return 0.5f * (float) std::sin (i * 0.06 + 0.5); });
    }
};
} // namespace

// The mailbox holds a single track number, so the second store replaces the first instead of
// queueing behind it. Track 0 is a valid request, which is why -1 marks the mailbox as empty.
TEST_F (Mailboxes, TwoPadPressesInOneBlockPlayOnce)
{
    installSound (*processor, 0, seconds (1.0));
    processor->mailboxes.padHitTrack.store (0);
    processor->mailboxes.padHitTrack.store (0);
    rig->render (512);
    EXPECT_EQ (activeVoices (0).size(), 1u);
    EXPECT_EQ (processor->mailboxes.padHitTrack.load(), -1);
    EXPECT_EQ (activeVoices (0)[0]->note, 128);
}

TEST_F (Mailboxes, PadHitsHoldLongSoundsUntilReleased)
{
    struct Case
    {
        double seconds;
        bool gate;
        bool held;
    };
    // A four-second sound is held even without the gate, a one-second sound only with it.
    for (const auto& c : { Case { 4.0, false, true }, Case { 1.0, false, false }, Case { 1.0, true, true } })
    {
        installSound (*processor, 0, seconds (c.seconds));
        setParam ("gate0", c.gate ? 1.0f : 0.0f);
        processor->mailboxes.padHitTrack.store (0);
        rig->render (512);
        auto voices = activeVoices (0);
        ASSERT_EQ (voices.size(), 1u);
        const auto& voice = *voices[0];
        // A held voice carries a hold count far beyond any length used here, and one that simply
        // plays out carries -1.
        EXPECT_EQ (voice.hold > 1000000, c.held) << c.seconds << " s";
        EXPECT_EQ (voice.hold == -1, ! c.held) << c.seconds << " s";

        // The release fade starts with the next sample and lasts 240.
        processor->mailboxes.releaseHeld.store (true);
        // After 241 samples a held voice must still be active, and one more sample must end it. A
        // voice that was not held ignores the release and plays on.
        rig->render (241);
        EXPECT_TRUE (voice.active);
        rig->render (1);
        EXPECT_EQ (voice.active, ! c.held) << "released " << c.seconds << " s";
        // The voice that was not held is still active here, and the next case expects to find
        // exactly one, so the engine is prepared afresh between cases.
        rig->prepare (48000.0, 512);
    }
}

TEST_F (Mailboxes, PadHitOnASlicedTrackPlaysTheWholeSample)
{
    installSound (*processor, 0, seconds (1.0));
    setParam ("sliceMode0", 1.0f);
    processor->effects.sliceSettings[0].count.store (4);
    for (int i = 1; i < 4; ++i)
        processor->effects.sliceSettings[0].start[i].store (0.25f * i);
    processor->mailboxes.padHitTrack.store (0);
    rig->render (64);
    ASSERT_EQ (activeVoices (0).size(), 1u);
    EXPECT_EQ (activeVoices (0)[0]->regionStart, 0);
    EXPECT_EQ (activeVoices (0)[0]->regionEnd, 48000);
    // The same one-second sound without the gate is not held on an unsliced track, so the long
    // hold here comes from slice mode.
    EXPECT_GT (activeVoices (0)[0]->hold, 1000000);
}

TEST_F (Mailboxes, RecordedPadHitsLandOnTheNearestStep)
{
    // Step 4 lies at beat 1.0 and step 5 at beat 1.25, plus its swing.
    struct Case
    {
        double ppq;
        float shuffle;
        bool sliced;
        int step;
    };
    // Steps are 0.25 beat apart, so without swing the border between steps 4 and 5 is beat 1.125.
    // The two swing cases put it between 1.15 and 1.175, which places the swung step 5 between
    // beats 1.30 and 1.35.
    const Case cases[] = {
        { 1.0 + 0.3 * 0.25, 0.0f, false, 4 },
        { 1.0 + 0.7 * 0.25, 0.0f, false, 5 }, // ahead of step 5: it is not played again
        { 1.15, 0.0f, false, 5 },
        { 1.15, 0.5f, false, 4 }, // swing moves step 5 further away
        { 1.175, 0.5f, false, 5 },
        { 1.05, 0.0f, true, 4 },
    };
    installSound (*processor, 0, seconds (1.0));
    keepOnlyTracks ({});
    processor->mailboxes.recordArmed.store (true);
    for (const auto& c : cases)
    {
        clearPattern (0);
        // The step is filled with values a recording must replace. NAN equals nothing, so the
        // slice lock compares equal to zero below only if the recording wrote it, which is
        // expected on a sliced track alone.
        processor->pattern.plSlice[0][c.step].store (NAN);
        processor->pattern.velocities[0][c.step][1].store (10.0f);
        processor->pattern.ratchets[0][c.step].store (3);
        processor->pattern.gateLengths[0][c.step].store (5);
        setParam ("shuffle", c.shuffle);
        setParam ("sliceMode0", c.sliced ? 1.0f : 0.0f);
        rig->prepare (48000.0, 512);
        // A fresh transport is rolling, unlike the one the fixture leaves, and recording needs
        // that.
        rig->transport = {};
        rig->transport.ppq = c.ppq;
        processor->mailboxes.padHitTrack.store (0);
        rig->render (512);

        EXPECT_EQ (processor->pattern.activeMask[0].load(), 1u << c.step) << c.ppq;
        EXPECT_EQ (processor->pattern.velocities[0][c.step][1].load(), 127.0f);
        EXPECT_EQ (processor->pattern.ratchets[0][c.step].load(), 1);
        EXPECT_EQ (processor->pattern.gateLengths[0][c.step].load(), 1);
        EXPECT_EQ (processor->pattern.plSlice[0][c.step].load() == 0.0f, c.sliced);

        // The sequencer plays the recorded step only if it is still to come in this pass.
        rig->render (24000 - 512);
        // The two renders together cover one beat. From 1.175 that includes step 5 at 1.25, which
        // the pad hit has already sounded, and the pad hit itself does not count as a trigger.
        EXPECT_EQ (processor->readouts.triggerCount[0].load(), 0) << c.ppq;
    }
}

TEST_F (Mailboxes, NothingIsRecordedUnlessArmedAndRolling)
{
    installSound (*processor, 0, seconds (1.0));
    clearPattern (0);
    processor->mailboxes.padHitTrack.store (0);
    rig->transport.ppq = 1.0;
    rig->transport.playing = true;
    rig->render (512); // not armed
    processor->mailboxes.recordArmed.store (true);
    rig->transport.playing = false;
    processor->mailboxes.padHitTrack.store (0);
    rig->render (512); // armed, but the transport stopped
    // Nothing clears the pattern between the two attempts, so this one check catches a step
    // recorded by either.
    EXPECT_EQ (processor->pattern.activeMask[0].load(), 0u);
}

TEST_F (Mailboxes, RawAuditionPlaysFourSecondsAfterTheMasterChain)
{
    // The sound is longer than four seconds, so the silence at the end comes from the audition's
    // own limit and not from the sound running out.
    const auto sound = makeSound (10 * 48000, [] (int) { return 0.5f; });
    installSound (*processor, 2, sound);
    setParam ("masterVolume", -6.0f);
    setParam ("level2", -60.0f); // the track's own settings play no part
    processor->mailboxes.auditionViaTrack.store (false);
    processor->mailboxes.auditionSlot.store (2);
    // The request is posted before the engine is prepared and must survive that to be heard.
    rig->prepare (48000.0, 512);
    const auto out = rig->render (4 * 48000 + 1000);
    const float gain = std::pow (10.0f, -6.0f / 20.0f) * 0.70710677f;
    EXPECT_NEAR (out.getSample (0, 48000), 0.5f * gain, 1.0e-6f);
    // The fade runs from 3.7 to 4.0 seconds, 14400 samples, so 7200 samples into it the level is
    // half.
    EXPECT_NEAR (out.getSample (0, (int) (3.7 * 48000) + 7200), 0.5f * gain * 0.5f, 1.0e-5f); // half way down
    EXPECT_EQ (out.getSample (0, 4 * 48000 + 1), 0.0f);
    EXPECT_FALSE (processor->voicePool.auditionVoice.active);
}

TEST_F (Mailboxes, AuditionThroughTheTrackReplacesItsVoices)
{
    installSound (*processor, 1, seconds (1.0));
    processor->mailboxes.padHitTrack.store (1);
    rig->render (512);
    const auto* padVoice = activeVoices (1).at (0);
    processor->mailboxes.auditionViaTrack.store (true);
    processor->mailboxes.auditionSlot.store (1);
    rig->render (512);
    const auto voices = activeVoices (1);
    ASSERT_EQ (voices.size(), 1u);
    EXPECT_EQ (voices[0]->note, -1);
    // The new voice may have taken over the pad voice's slot, so an active slot is a failure only
    // if it still has the pad's note.
    EXPECT_FALSE (padVoice->active && padVoice->note == 128);
}

TEST_F (Mailboxes, SliceAuditionsPlayOneSliceOfASlicedTrack)
{
    installSound (*processor, 1, seconds (1.0));
    auto fm = seconds (1.0);
    fm->hasFM = true;
    installSound (*processor, 2, fm);
    for (int t : { 1, 2 })
    {
        processor->effects.sliceSettings[t].count.store (4);
        for (int i = 1; i < 4; ++i)
            processor->effects.sliceSettings[t].start[i].store (0.25f * i);
    }
    setParam ("sliceMode2", 1.0f);

    struct Case
    {
        bool sliceMode;
        int request;
        int track;
        int regionStart;
    };
    // A request packs the track above the low eight bits and the slice into them: (1 << 8) | 2 is
    // slice 2 of track 1, which starts at 0.5 * 48000 = 24000. 2048 is 8 << 8, one past the last
    // track. A regionStart of -1 means that no voice may start.
    const Case cases[] = {
        { true, (1 << 8) | 2, 1, 24000 },
        { true, (1 << 8) | 0, 1, 0 },
        { false, (1 << 8) | 2, 1, -1 }, // not in slice mode
        { true, (2 << 8) | 1, 2, -1 },  // an FM sound has no slices
        { true, (1 << 8) | 7, 1, -1 },  // no such slice
        { true, 2048, 0, -1 },          // beyond the eight tracks
    };
    for (const auto& c : cases)
    {
        setParam ("sliceMode1", c.sliceMode ? 1.0f : 0.0f);
        processor->mailboxes.sliceAudition.store (c.request);
        rig->render (64);
        const auto voices = activeVoices (c.track);
        if (c.regionStart < 0)
        {
            EXPECT_TRUE (voices.empty()) << c.request;
            continue;
        }
        ASSERT_EQ (voices.size(), 1u) << c.request;
        EXPECT_EQ (voices[0]->regionStart, c.regionStart);
        EXPECT_EQ (voices[0]->note, 129);
        // The voice would otherwise ring into the next case, where track 1 may have to be silent.
        // This relies on it sitting in the first slot.
        processor->voicePool.voices[c.track][0].active = false;
    }
}
