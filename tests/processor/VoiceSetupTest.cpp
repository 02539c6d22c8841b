/*
 * Checks what a trigger writes into a voice: region, position, rate, pan, gate, loop, decay and FM
 * settings, and which voice of the track's pool it takes. A test sets parameters, step locks or
 * slices, triggers through the fixture and reads the fields back, for the most part without
 * rendering. The table tests mark voice 0 inactive after a row, so that the next trigger lands in
 * the same slot; a test that leaves it active would read the wrong voice. Locks live in the
 * pattern per track and step, with NAN for no lock.
 */
#include "support/EngineRig.h"

using kelvotest::makeSound;

namespace
{
class VoiceSetup : public kelvotest::EngineTest
{
protected:
    // A reference into the pool, not a copy: it shows what later triggers and renders do to that
    // slot.
    const KelvoProcessor::VoiceState& voice (int track, int index) { return processor->voicePool.voices[track][index]; }

    // A sequencer-like trigger at step `step` (or a pad-like one with step -1).
    void trigger (int track, int offset, int step = 0, KelvoProcessor::Trigger t = {})
    {
        processor->triggerVoice (track, offset, 1.0f, sound.get(), step, t);
    }

    // At 48,000 samples fractions turn into round positions: 0.25 is sample 12000.
    SampleBuffer::Ptr sound = makeSound (48000, [] (int) { return 0.5f; });
};
} // namespace

TEST_F (VoiceSetup, TheThirtyThirdVoiceTakesTheOldestAtOnce)
{
    // Fills the pool of 32. Offsets and stamps both run from 0 to 31, so voice i is the i-th
    // oldest.
    for (int i = 0; i < 32; ++i)
        trigger (0, i);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE (voice (0, i).active);

    trigger (0, 40);
    // Stamps count up from 0, so the 33rd trigger has stamp 32. It sits in slot 0, which held the
    // lowest stamp.
    EXPECT_EQ (voice (0, 0).stamp, 32);
    EXPECT_EQ (voice (0, 0).startOffset, 40);
    for (int i = 0; i < 32; ++i)
    {
        // -1 in hold and fade means no gate and no fade under way: the takeover is immediate and
        // leaves the other voices as they were.
        EXPECT_EQ (voice (0, i).hold, -1) << "voice " << i << " was not choked";
        EXPECT_EQ (voice (0, i).fade, -1);
    }
    trigger (0, 41);
    EXPECT_EQ (voice (0, 1).stamp, 33); // then the next oldest
}

TEST_F (VoiceSetup, MonoFadesThePreviousVoiceFromTheNewTriggersSample)
{
    setParam ("mono0", 1.0f);
    trigger (0, 0);
    trigger (0, 100);
    // The old voice plays on up to the new trigger's offset within the block and fades from there.
    EXPECT_EQ (voice (0, 0).hold, 100);
    EXPECT_EQ (voice (0, 0).fadeLen, 240);
    EXPECT_TRUE (voice (0, 1).active);
    EXPECT_EQ (voice (0, 1).hold, -1);

    // Rendered, the old voice fades from sample 100 and is gone 240 samples later.
    std::vector<float> left (400, 0.0f), right (400, 0.0f);
    auto& old = processor->voicePool.voices[0][0];
    // 100 samples up to the choke and 240 of fade: the last one rendered, 339, still has a gain of
    // 1/240, so the voice is active.
    KelvoProcessor::renderVoice (old, *sound, left.data(), right.data(), 340);
    EXPECT_TRUE (old.active);
    EXPECT_NEAR (left[100], left[99], 1.0e-6f); // the fade's first gain is 240/240
    EXPECT_NEAR (left[339], left[99] / 240.0f, 1.0e-6f);
    // Starting at 340 in a block of 341 renders exactly one more sample, the one on which the
    // voice ends.
    old.startOffset = 340;
    KelvoProcessor::renderVoice (old, *sound, left.data(), right.data(), 341);
    EXPECT_FALSE (old.active);

    // With every voice still fading, voice 0 is taken over.
    for (int i = 0; i < 40; ++i)
        trigger (0, 200);
    EXPECT_EQ (voice (0, 0).startOffset, 200);
    // voiceCounter is the next stamp to give out, so one less is the stamp of the last trigger. Of
    // the 40 triggers those that found no free slot went to voice 0.
    EXPECT_EQ (voice (0, 0).stamp, processor->voicePool.voiceCounter - 1);
}

TEST_F (VoiceSetup, AMissingSliceStartsNothingButStillChokes)
{
    setParam ("sliceMode0", 1.0f);
    setParam ("mono0", 1.0f);
    // Four slices are numbered 0 to 3, so the slice 5 asked for below does not exist.
    processor->effects.sliceSettings[0].count.store (4);
    trigger (0, 0, 1);
    ASSERT_EQ (processor->readouts.lastVoicedStep[0].load(), 1);
    // Kept to show later that the failed trigger did not reuse voice 0.
    const int stamp = voice (0, 0).stamp;

    KelvoProcessor::Trigger fifth;
    fifth.slice = 5;
    trigger (0, 50, 2, fifth);
    EXPECT_FALSE (voice (0, 1).active);
    EXPECT_EQ (voice (0, 0).stamp, stamp);
    EXPECT_EQ (voice (0, 0).hold, 50); // the choke came first
    // The readout stays at the last step that made a sound, not the last one triggered.
    EXPECT_EQ (processor->readouts.lastVoicedStep[0].load(), 1);
}

TEST_F (VoiceSetup, SlicesSetRegionFadesAndStart)
{
    setParam ("sliceMode0", 1.0f);
    auto& slices = processor->effects.sliceSettings[0];
    slices.count.store (4);
    // On 48,000 samples the slices start at 0, 12000, 16000 and 36000, so slice 1 is 4000 samples
    // long.
    const float starts[] = { 0.0f, 0.25f, 1.0f / 3.0f, 0.75f };
    for (int i = 0; i < 4; ++i)
        slices.start[i].store (starts[i]);
    // Fades are fractions of the slice's length: 0.1 of 4000 samples is 400. The fade-out is
    // limited to the remaining 0.9, which is 3600.
    slices.fadeIn[1].store (0.1f);
    slices.fadeOut[1].store (0.95f); // held to what the fade-in leaves: 0.9

    struct Case
    {
        const char* name;
        float lock; // plSlice at step 0
        int slice;  // the trigger's own choice; -1 the lock's
        bool whole, reverse, ignoreLocks;
        // In samples, negative for early. At 12 semitones the voice moves two samples of sound per
        // sample of output, so 0.5 late puts it one ahead, at 12001.
        double lateBy;
        float pitch;
        // A forward slice gets 32 samples past its end, as 16000 + 32, unless the sound stops
        // there. A reversed slice gets none and starts on its last sample, 15999.
        int regionStart, regionEnd;
        double pos, sliceEnd, fadeIn, fadeOut;
    };
    const Case cases[] = {
        { "the step's lock", 1.0f, -1, false, false, false, 0.0, 0.0f, 12000, 16000 + 32, 12000, 16000, 400, 3600 },
        { "a lock rounds to the nearest slice", 0.6f, -1, false, false, false, 0.0, 0.0f, 12000, 16000 + 32, 12000,
          16000, 400, 3600 },
        { "the lock still chooses with locks off", 1.0f, -1, false, false, true, 0.0, 0.0f, 12000, 16000 + 32, 12000,
          16000, 400, 3600 },
        { "no lock is slice 0", NAN, -1, false, false, false, 0.0, 0.0f, 0, 12000 + 32, 0, 12000, 0, 0 },
        { "the trigger's own slice", 1.0f, 2, false, false, false, 0.0, 0.0f, 16000, 36000 + 32, 16000, 36000, 0, 0 },
        { "the last slice ends with the sound", NAN, 3, false, false, false, 0.0, 0.0f, 36000, 48000, 36000, 48000, 0,
          0 },
        { "the whole sample, without fades", 1.0f, -1, true, false, false, 0.0, 0.0f, 0, 48000, 0, 48000, 0, 0 },
        { "a late start reads ahead at the voice's speed", 1.0f, -1, false, false, false, 0.5, 12.0f, 12000, 16000 + 32,
          12001, 16000, 400, 3600 },
        { "an early start never reads before the sound", NAN, -1, false, false, false, -0.5, 0.0f, 0, 12000 + 32, 0,
          12000, 0, 0 },
        { "reversed from the slice's last sample", 1.0f, -1, false, true, false, 0.0, 0.0f, 12000, 16000, 15999, 16000,
          400, 3600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written for each row, NAN included, so a lock from the row before cannot leak in.
        processor->pattern.plSlice[0][0].store (c.lock);
        setParam ("reverse0", c.reverse ? 1.0f : 0.0f);
        setParam ("pitch0", c.pitch);
        KelvoProcessor::Trigger t;
        t.slice = c.slice;
        t.wholeSample = c.whole;
        t.ignoreLocks = c.ignoreLocks;
        t.lateBy = c.lateBy;
        trigger (0, 0, 0, t);
        const auto& v = voice (0, 0);
        ASSERT_TRUE (v.active);
        EXPECT_EQ (v.regionStart, c.regionStart);
        EXPECT_EQ (v.regionEnd, c.regionEnd);
        EXPECT_NEAR (v.pos, c.pos, 0.001);
        EXPECT_NEAR (v.sliceEnd, c.sliceEnd, 0.01);
        EXPECT_NEAR (v.fadeIn, c.fadeIn, 0.01);
        EXPECT_NEAR (v.fadeOut, c.fadeOut, 0.01);
        // Frees the slot, so the next row's trigger takes voice 0 again.
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, AttackAndDecayBecomeLengthsInBufferSamples)
{
    struct Case
    {
        float attack, decay;
        double attackLen, decayLen, decaySpan;
    };
    // The exponent for a decay knob at 0.5, about 0.683; with the knob at 0 it is 1. It gives a
    // decay of 96000 * 0.005^0.683, about 2575 samples, and an end span of 0.683 * 48000.
    const double open = std::pow (0.5, 0.55);
    // Attack grows as 0.0015 s * 1333.33^knob: 2 s at 1, and about 55 ms, or 2629 samples, at 0.5.
    // At 0 the formula would still give 72 samples, but the expected length is exactly 0.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0, 0.0, 0.0 },
        { 1.0f, 0.9995f, 0.0015 * 48000 * 1333.3333, 0.0, 0.0 }, // 2 s of attack; no decay this close to 1
        { 0.5f, 0.5f, 0.0015 * 48000 * std::sqrt (1333.3333), 2 * 48000 * std::pow (0.005, open), open * 48000 },
        { 0.0f, 0.0f, 0.0, 2 * 48000 * 0.005, 48000 },
    };
    for (const auto& c : cases)
    {
        setParam ("attack0", c.attack);
        setParam ("decay0", c.decay);
        trigger (0, 0, -1);
        const auto& v = voice (0, 0);
        // The tolerance grows with the length, and the added 1 keeps it usable where the expected
        // length is 0.
        EXPECT_NEAR (v.attackLen, c.attackLen, 1.0e-6 * (1.0 + c.attackLen)) << c.attack;
        EXPECT_NEAR (v.decayLen, c.decayLen, 1.0e-6 * (1.0 + c.decayLen)) << c.decay;
        EXPECT_NEAR (v.decaySpan, c.decaySpan, 1.0e-6 * (1.0 + c.decaySpan)) << c.decay;
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, TrimAndItsLocksSetTheRegion)
{
    struct Case
    {
        float start, end;
        float lockStart, lockEnd;
        bool ignoreLocks;
        int regionStart, regionEnd;
    };
    // Fractions are scaled by 48,000. In the second row the end, 9600, lies before the start at
    // 38400 and is moved to one sample after it. In the last row 0.00001 comes to 0.48 of a sample
    // and still leaves an end of 1.
    const Case cases[] = {
        { 0.25f, 0.75f, NAN, NAN, false, 12000, 36000 },
        { 0.8f, 0.2f, NAN, NAN, false, 38400, 38401 },     // start after end still plays one sample
        { 0.0f, 1.0f, 0.5f, 0.625f, false, 24000, 30000 }, // step locks replace the knobs
        { 0.0f, 1.0f, 0.5f, 0.625f, true, 0, 48000 },      // a locks-off pass reads the knobs
        { 0.0f, 0.00001f, NAN, NAN, false, 0, 1 },
    };
    for (const auto& c : cases)
    {
        setParam ("trimStart0", c.start);
        setParam ("trimEnd0", c.end);
        // The locks go on step 3, the step triggered below.
        processor->pattern.plTrimS[0][3].store (c.lockStart);
        processor->pattern.plTrimE[0][3].store (c.lockEnd);
        KelvoProcessor::Trigger t;
        t.ignoreLocks = c.ignoreLocks;
        trigger (0, 0, 3, t);
        EXPECT_EQ (voice (0, 0).regionStart, c.regionStart) << c.start << " " << c.end;
        EXPECT_EQ (voice (0, 0).regionEnd, c.regionEnd) << c.start << " " << c.end;
        EXPECT_EQ (voice (0, 0).pos, c.regionStart);
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, PitchDirectionAndRateOfASampleVoice)
{
    struct Case
    {
        // The rate follows the pitch less the pitch already baked into the sound, 2^((pitch -
        // baked) / 12), times the sound's rate over 48,000. 12 semitones double it, and 12 with 12
        // baked in leave it at 1.
        float pitchKnob, pitchLock, baked;
        bool reverse;
        double sampleRate;
        double rate;
    };
    const Case cases[] = {
        { 0.0f, NAN, 0.0f, false, 48000.0, 1.0 },
        { 0.0f, 12.0f, 0.0f, false, 48000.0, 2.0 },
        { -12.0f, NAN, 0.0f, false, 48000.0, 0.5 },
        { 12.0f, NAN, 12.0f, false, 48000.0, 1.0 }, // a render already carries its pitch
        { 0.0f, NAN, 0.0f, true, 48000.0, -1.0 },
        { 0.0f, NAN, 0.0f, false, 44100.0, 44100.0 / 48000.0 },
    };
    for (const auto& c : cases)
    {
        // The sound's own rate is part of the row, so each row needs a new sound.
        sound = makeSound (
            1000, [] (int) { return 0.1f; }, 1, c.sampleRate);
        sound->pitch = c.baked;
        setParam ("pitch0", c.pitchKnob);
        setParam ("reverse0", c.reverse ? 1.0f : 0.0f);
        processor->pattern.plPitch[0][0].store (c.pitchLock);
        trigger (0, 0, 0);
        const auto& v = voice (0, 0);
        EXPECT_NEAR (v.rate, c.rate, 1.0e-9) << c.pitchKnob << " " << c.pitchLock;
        EXPECT_EQ (v.reverse, c.reverse);
        // A reversed voice starts on the last of the 1000 samples, index 999.
        EXPECT_EQ (v.pos, c.reverse ? 999.0 : 0.0);
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, PanLawsFollowTheChannelCount)
{
    struct Case
    {
        int channels;
        float pan;
        float left, right;
    };
    // A mono sound is panned at equal power: 0.7071 on both sides at the centre, 0 and 1 at the
    // ends. A stereo sound is balanced instead, with the far side turned down and the near side
    // kept at 1: pan 0.5 gives 0.5 on the left, and -0.25 gives 0.75 on the right.
    const Case cases[] = {
        { 1, 0.0f, 0.70710677f, 0.70710677f },
        { 1, 1.0f, 0.0f, 1.0f },
        { 1, -1.0f, 1.0f, 0.0f },
        { 2, 0.0f, 1.0f, 1.0f },
        { 2, 0.5f, 0.5f, 1.0f },
        { 2, -0.25f, 1.0f, 0.75f },
    };
    for (const auto& c : cases)
    {
        sound = makeSound (
            1000, [] (int) { return 0.1f; }, c.channels);
        processor->pattern.pans[0][6].store (c.pan);
        KelvoProcessor::Trigger t;
        t.ignoreLocks = true; // the step pan is step data, not a lock: it is read anyway
        trigger (0, 0, 6, t);
        EXPECT_NEAR (voice (0, 0).panL, c.left, 1.0e-6f) << c.channels << " " << c.pan;
        EXPECT_NEAR (voice (0, 0).panR, c.right, 1.0e-6f) << c.channels << " " << c.pan;
        processor->voicePool.voices[0][0].active = false;
    }
    sound = makeSound (1000, [] (int) { return 0.1f; });
    trigger (0, 0, -1); // no step: centred
    EXPECT_NEAR (voice (0, 0).panL, 0.70710677f, 1.0e-6f);
}

TEST_F (VoiceSetup, GatesHoldAsTheTriggerAsks)
{
    struct Case
    {
        bool gateSwitch;
        bool forceGate;
        int gate;
        int note;
        int hold;
    };
    // The gate length counts when either the track's switch or the trigger's own flag is on; with
    // both off, 3000 is ignored and hold stays at -1. A length below one sample is raised to 1.
    // With a note number, here 60, the hold is the largest int instead, which stands for no end
    // yet.
    const Case cases[] = {
        { false, false, 3000, -1, -1 }, // a one-shot
        { true, false, 3000, -1, 3000 },
        { true, false, -1, -1, 1 }, // at least one sample
        { false, true, 5000, -1, 5000 },
        { true, false, -1, 60, std::numeric_limits<int>::max() }, // held until the note-off
    };
    for (const auto& c : cases)
    {
        setParam ("gate0", c.gateSwitch ? 1.0f : 0.0f);
        KelvoProcessor::Trigger t;
        t.forceGate = c.forceGate;
        t.gate = c.gate;
        t.note = c.note;
        trigger (0, 0, 0, t);
        EXPECT_EQ (voice (0, 0).hold, c.hold);
        EXPECT_EQ (voice (0, 0).note, c.note);
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, LoopsNeedSixteenSamplesAndCountTheirPasses)
{
    setParam ("loopOn0", 1.0f);
    struct Case
    {
        float start, end, xfade;
        bool ping, gate;
        bool on;
        int loopStart, loopEnd, passes, crossfade;
    };
    // 0.5003 of 48,000 is 24014, which leaves 14 samples, fewer than the 16 a loop needs. The loop
    // is switched off, but its points are still filled in. Ping-pong counts 16 passes against 8,
    // as one trip there and back is two.
    const Case cases[] = {
        { 0.25f, 0.5f, 0.0f, false, false, true, 12000, 24000, 8, 0 },
        { 0.5f, 0.5003f, 0.0f, false, false, false, 24000, 24014, 8, 0 }, // 14 samples: off
        { 0.25f, 0.5f, 0.0f, true, false, true, 12000, 24000, 16, 0 },
        { 0.25f, 0.5f, 0.0f, false, true, true, 12000, 24000, -1, 0 },    // gated: until the gate ends
        { 0.25f, 0.5f, 0.5f, false, false, true, 12000, 24000, 8, 6000 }, // a quarter of the span each side
        { 0.25f, 0.5f, 0.5f, true, false, true, 12000, 24000, 16, 0 },    // no crossfade with ping-pong
        { 0.0f, 0.5f, 1.0f, false, false, true, 0, 24000, 8, 0 },         // nothing before the loop to fade from
    };
    for (const auto& c : cases)
    {
        setParam ("loopStart0", c.start);
        setParam ("loopEnd0", c.end);
        setParam ("loopXfade0", c.xfade);
        setParam ("loopPing0", c.ping ? 1.0f : 0.0f);
        setParam ("gate0", c.gate ? 1.0f : 0.0f);
        // Gives a voice without a loop an end span above zero, which the decaySpan check below
        // relies on to tell the two apart.
        setParam ("decay0", 0.5f);
        trigger (0, 0, 0);
        const auto& v = voice (0, 0);
        EXPECT_EQ (v.loopOn, c.on) << c.start << "-" << c.end;
        EXPECT_EQ (v.loopStart, c.loopStart);
        EXPECT_EQ (v.loopEnd, c.loopEnd);
        EXPECT_EQ (v.loopPasses, c.passes);
        EXPECT_EQ (v.loopXfade, c.crossfade);
        EXPECT_EQ (v.decaySpan == 0.0, c.on); // a loop replaces the end fade
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, MonoSlicesRingOnBeforeASilentStep)
{
    setParam ("sliceMode0", 1.0f);
    processor->effects.sliceSettings[0].count.store (4);
    for (int i = 1; i < 4; ++i)
        processor->effects.sliceSettings[0].start[i].store (i * 0.25f);
    // Step 0 is locked to slice 1, samples 12000 to 24000.
    processor->pattern.plSlice[0][0].store (1.0f);

    struct Case
    {
        bool mono;
        // Bit n stands for step n: 0x1 has step 0 alone, 0x3 has steps 0 and 1.
        juce::uint32 mask;
        // -1 leaves the answer to the mask; 0 says that the next step stays silent even if its bit
        // is set.
        int nextStepPlays;
        bool ringsOn;
    };
    const Case cases[] = {
        { true, 0x1, -1, true },   // step 1 is off
        { true, 0x3, -1, false },  // step 1 plays
        { true, 0x3, 0, true },    // the sequencer knows better: the next step fails its cycle
        { false, 0x1, -1, false }, // only mono tracks ring on
    };
    for (const auto& c : cases)
    {
        setParam ("mono0", c.mono ? 1.0f : 0.0f);
        processor->pattern.activeMask[0].store (c.mask);
        KelvoProcessor::Trigger t;
        t.nextStepPlays = c.nextStepPlays;
        trigger (0, 0, 0, t);
        const auto& v = voice (0, 0);
        EXPECT_EQ (v.regionStart, 12000);
        if (c.ringsOn)
        {
            // The slice's usual end moves to ringOutEnd, while the region opens up to the end of
            // the sound.
            EXPECT_EQ (v.ringOutEnd, 24000 + 32);
            EXPECT_EQ (v.regionEnd, 48000);
        }
        else
        {
            EXPECT_EQ (v.ringOutEnd, -1);
            EXPECT_EQ (v.regionEnd, 24000 + 32);
        }
        for (auto& each : processor->voicePool.voices[0])
            each.active = false;
    }

    // The next trigger cuts a ringing slice with a short fade.
    setParam ("mono0", 1.0f);
    processor->pattern.activeMask[0].store (0x1);
    trigger (0, 0, 0);
    trigger (0, 10, 0);
    // 32 samples, against the 240 of an ordinary mono choke. The fade still starts at the new
    // trigger's offset, 10.
    EXPECT_EQ (voice (0, 0).fadeLen, 32);
    EXPECT_EQ (voice (0, 0).hold, 10);
}

TEST_F (VoiceSetup, SliceStretchArmsItsGrains)
{
    setParam ("sliceMode0", 1.0f);
    setParam ("slStretch0", 1.0f);
    trigger (0, 0, 0);
    const auto& v = voice (0, 0);
    // A knob at 1 stretches to twice the length, as one plus the knob's value.
    EXPECT_DOUBLE_EQ (v.stretch, 2.0);
    // Grains of 40 ms, 1920 samples.
    EXPECT_DOUBLE_EQ (v.grainLen, 0.04 * 48000);
    EXPECT_EQ (v.directCount, 720); // 15 ms
    EXPECT_EQ (v.blendLen, 384);    // 8 ms
    // The coefficient of a one-pole low-pass, 1 - exp (-2 pi f / rate), with f at 0.45 * 48000 / 2
    // = 10,800 Hz; it comes to about 0.757.
    EXPECT_NEAR (v.smoothCoef, 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 0.45 * 48000 / 2.0 / 48000),
                 1.0e-6);
}

TEST_F (VoiceSetup, FmSoundsRunTheLiveVoiceUnlessResynthesized)
{
    struct Case
    {
        bool resynth;
        double coreWidth;
        bool isFM;
        float panL;
    };
    // A core of width 0 is panned like a mono sound, 0.7071 at the centre, and a wider one keeps
    // full level. The resynthesized sound plays from its buffer although its patch is valid.
    for (const auto& c : { Case { false, 0.0, true, 0.70710677f }, Case { false, 0.5, true, 1.0f },
                           Case { true, 0.0, false, 0.70710677f } })
    {
        sound = makeSound (4800, [] (int) { return 0.1f; });
        sound->hasFM = true;
        sound->fm.valid = true;
        sound->fm.coreWidth = c.coreWidth;
        sound->resynth = c.resynth;
        trigger (0, 7, -1);
        const auto& v = voice (0, 0);
        EXPECT_EQ (v.isFM, c.isFM);
        EXPECT_EQ (v.startOffset, 7);
        EXPECT_FLOAT_EQ (v.panL, c.panL); // a stereo core pans by balance
        if (c.isFM)
        {
            EXPECT_TRUE (v.fm.patch.valid);
            EXPECT_DOUBLE_EQ (v.fm.sampleRate, 48000.0);
        }
        processor->voicePool.voices[0][0].active = false;
    }
}

TEST_F (VoiceSetup, FmVoicesTakeTheTracksKnobsAndLocks)
{
    sound->hasFM = true;
    sound->fm.valid = true;
    // The sound's own decay in seconds, which the track's decay knob can shorten.
    sound->fm.decay = 0.4;
    struct Case
    {
        float decay, attack, pitchKnob, pitchLock;
        double patchDecay, attackSeconds, semitones;
    };
    // The second row comes to 2 * 0.005 * 6.91 = 0.0691 s, well below the sound's 0.4 s. In the
    // last row the step's lock of -7 replaces the knob's 5 and is not added to it.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f, NAN, 0.4, 0.0, 0.0 },
        // Decay at 0: 2 x 0.005 s of time constant, 6.91 of them against the sound's own 0.4 s.
        { 0.0f, 0.0f, 0.0f, NAN, 0.4 * (2.0 * 0.005 * 6.91 / 0.4), 0.0, 0.0 },
        { 0.999f, 1.0f, 0.0f, NAN, 0.4, 0.0015 * 1333.3333, 0.0 }, // a decay knob can only shorten
        { 1.0f, 0.0f, 5.0f, -7.0f, 0.4, 0.0, -7.0 },
    };
    for (const auto& c : cases)
    {
        setParam ("decay0", c.decay);
        setParam ("attack0", c.attack);
        setParam ("pitch0", c.pitchKnob);
        processor->pattern.plPitch[0][2].store (c.pitchLock);
        trigger (0, 0, 2);
        // Attack and decay are in seconds here, where a sample voice holds them in samples.
        const auto& fm = voice (0, 0).fm;
        EXPECT_NEAR (fm.patch.decay, c.patchDecay, 1.0e-9) << c.decay;
        EXPECT_NEAR (fm.attack, c.attackSeconds, 1.0e-9) << c.attack;
        EXPECT_DOUBLE_EQ (fm.semitones, c.semitones);
        processor->voicePool.voices[0][0].active = false;
    }
}
