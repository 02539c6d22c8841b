/*
 * Runs the engine under heavy load, block after block, and checks that the audio callback
 * allocates nothing, looks up no parameter by ID and destroys no sound. In the first two tests
 * busyPattern fills the pattern and settings, the rig is prepared, and then each block has two
 * parts: changes a host or editor would make, and the callback, which alone is measured. They also
 * check that the engine really played, since an idle one would pass for nothing. The last two
 * tests use sounds that record their own destruction while a flag marks the callback.
 */
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
// Adds one shared load to the engine fixture. busyPattern has to run before any counting starts,
// because making its sounds allocates.
class Realtime : public kelvotest::EngineTest
{
protected:
    // Every track busy: every step on, ratchets, gates, locks, slices, loops, envelopes and pans.
    void busyPattern()
    {
        for (int t = 0; t < 8; ++t)
        {
            // Even tracks get mono sounds and odd ones stereo, with lengths of one to three times
            // 48000 frames, so both channel counts and unequal lengths play together.
            const int channels = 1 + t % 2;
            installSound (*processor, t,
                          makeSound (
                              48000 * (1 + t % 3),
                              [t] (int i) { return 0.3f * (float) std::sin (i * (0.01 + 0.005 * t)); }, channels));
            // All 32 bits are set, one for each step.
            processor->pattern.activeMask[t].store (0xffffffffu);
            for (int s = 0; s < 32; ++s)
            {
                // Adding the track number shifts the cycle of 1, 2, 3, so neighbouring tracks
                // differ on the same step: step 0 gives 1 on track 0 and 2 on track 1.
                processor->pattern.ratchets[t][s].store (1 + (s + t) % 3);
                processor->pattern.gateLengths[t][s].store (1 + s % 4);
                // Runs from -0.8 to 0.8 over five steps: step 0 gives (0 - 2) * 0.4 = -0.8, and
                // step 2 is the centre.
                processor->pattern.pans[t][s].store ((s % 5 - 2) * 0.4f);
                processor->pattern.cycleFlags[t][s].store (s % 7 == 0 ? 0x1201u : 0u);
                // NAN leaves a step without a lock. The different divisors of the next four lines
                // mix the combinations: step 9 locks plPitch to 9 and plLP to 800, while step 11
                // locks plTime alone.
                processor->pattern.plPitch[t][s].store (s % 3 == 0 ? (float) (s % 12) : NAN);
                processor->pattern.plLP[t][s].store (s % 4 == 1 ? 800.0f : NAN);
                processor->pattern.plLvl[t][s].store (s % 6 == 2 ? -12.0f : NAN);
                processor->pattern.plTime[t][s].store (s % 8 == 3 ? -15.0f : NAN);
                // Stays within 0 to 3, matching the four slices given to tracks 2 and 4 below.
                processor->pattern.plSlice[t][s].store ((float) (s % 4));
            }
            processor->effects.ampEnv[t].y[1].store (0.2f);
            processor->effects.ampEnv[t].on.store (true);
            // Raised last, once the point and the switch are stored, so that a reader who sees the
            // new number also sees the new values.
            processor->effects.ampEnv[t].version.fetch_add (1);
        }
        // One row serves all tracks: it has no track index, unlike the locks above.
        for (int s = 0; s < 32; s += 5)
            processor->pattern.plShuffle[s].store (0.7f);
        setParam ("shuffle", 0.3f);
        setParam ("sliceMode4", 1.0f);
        setParam ("slStretch4", 0.8f);
        setParam ("mono4", 1.0f);
        // Four equal slices: the starts 0.25, 0.5 and 0.75 are written, and the first is left as
        // it is.
        processor->effects.sliceSettings[4].count.store (4);
        for (int i = 1; i < 4; ++i)
            processor->effects.sliceSettings[4].start[i].store (0.25f * i);
        // The slice tracks loop and stop like tape: track 4 by repeat locks of several divisions and
        // tape locks, track 2 by its knob, with a tape lock now and then.
        for (int s = 0; s < 32; ++s)
        {
            // Steps 0, 8, 16 and 24 get 0.05, 0.35, 0.65 and 0.95, spread out so that different
            // divisions come up. Steps 5, 13, 21 and 29 are locked to 0, which is a value of its
            // own and not the same as NAN.
            processor->pattern.plRep[4][s].store (s % 8 == 0   ? 0.05f + 0.3f * (float) (s / 8)
                                                  : s % 8 == 5 ? 0.0f
                                                               : NAN);
            processor->pattern.plTape[4][s].store (s % 16 == 12 ? 1.0f : NAN);
            processor->pattern.plTape[2][s].store (s == 20 ? 1.0f : s == 22 ? 0.0f : NAN);
        }
        setParam ("sliceMode2", 1.0f);
        setParam ("repeat2", 0.4f);
        processor->effects.sliceSettings[2].count.store (4);
        for (int i = 1; i < 4; ++i)
            processor->effects.sliceSettings[2].start[i].store (0.25f * i);
        setParam ("loopOn5", 1.0f);
        setParam ("loopEnd5", 0.3f);
        setParam ("loopXfade5", 0.5f);
        setParam ("reverse6", 1.0f);
        setParam ("gate7", 1.0f);
        setParam ("trkPan2", 0.6f);
        processor->effects.driveFx[3].sidechain.store (0.8f);
        processor->effects.driveFx[1].width.store (0.3f);
        processor->mailboxes.spectrumTap.source.store (8);
        processor->setChromaticMask (0xff);
    }
};
} // namespace

TEST_F (Realtime, TenSecondsOfABusyPatternAllocateNothing)
{
    busyPattern();
    constexpr int kBlock = 256;
    // Comes before anything is counted: taking memory is allowed here.
    rig->prepare (48000.0, kBlock);
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (64);
    long allocations = 0;
    int lookUps = 0; // parameters looked up by ID
    // The count is kept per thread, so it is read on the thread that runs the callback. If the
    // deliberate look-up did not raise it, the zero expected at the end would prove nothing.
    const int lookUpsAtStart = ParameterTree::lookUpsMadeOnThisThread();
    processor->parameters.getRawParameterValue ("shuffle");
    ASSERT_EQ (ParameterTree::lookUpsMadeOnThisThread(), lookUpsAtStart + 1); // the count sees a look-up
    int replaying = 0, tapeStopped = 0;
    // Both addresses are taken after prepare, which may allocate these buffers anew.
    const float* trackMemory = processor->chain.trackBuffer.getReadPointer (0);
    const float* masterGainMemory = processor->chain.masterGains.get();

    // 10 * 48000 / 256 is exactly 1875 blocks.
    for (int b = 0; b < 10 * 48000 / kBlock; ++b)
    {
        // Everything the host and the editor do happens outside the counted stretch.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 24, (juce::uint8) (20 + b % 100)), b % kBlock);
        // Releases the note begun 17 blocks earlier: with 24 notes in rotation, seven ahead is the
        // same as 17 back. At b = 20 this is 36 + 27 % 24 = 39, the note started at b = 3.
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b + 7) % 24), (b * 7) % kBlock);
        // Puts a long event among the three-byte notes that the callback has to walk through.
        if (b % 40 == 0)
            midi.addEvent (juce::MidiMessage::createSysExMessage ("0123456789abcdefghijklmnop", 26), 3);
        if (b % 9 == 0)
            processor->mailboxes.padHitTrack.store (b % 8);
        // The track sits above the low byte and the slice inside it: b = 13 sends 1024 + 1, which
        // is slice 1 of track 4.
        if (b % 13 == 0)
            processor->mailboxes.sliceAudition.store ((4 << 8) | (b % 4));
        if (b % 17 == 0)
            processor->mailboxes.releaseHeld.store (true);
        if (b % 150 == 0)
        {
            // True at b = 0, 300, 600 and false at 150, 450, so both ways of auditioning are
            // taken.
            processor->mailboxes.auditionViaTrack.store (b % 300 == 0);
            processor->mailboxes.auditionSlot.store (b % 8);
        }
        // Making the sound allocates, which is why it is built and posted before the counter
        // exists.
        if (b % 200 == 0)
            processor->postPreview (makeSound (4800, [] (int i) { return 0.1f * (float) std::sin (i * 0.2); }));
        // Multiples of 250 are even, so b % 8 is too: track 1, whose trigger count is checked at
        // the end, is never muted here.
        if (b % 250 == 0)
            setParam ("mute" + juce::String (b % 8), b % 500 == 0 ? 1.0f : 0.0f);
        if (b % 320 == 0)
            setParam ("instrumentType", (float) ((b / 320) % 8));

        block.clear();
        {
            // The inner braces end the counter's life right after the readings. Widening them over
            // the code above would count the allocations of the simulated host and editor.
            kelvotest::AllocationCounter counter; // counts this block's callback alone
            const int lookUpsBefore = ParameterTree::lookUpsMadeOnThisThread();
            rig->processBlock (block, midi);
            allocations += counter.count();
            lookUps += ParameterTree::lookUpsMadeOnThisThread() - lookUpsBefore;
        }
        // These are the two tracks that busyPattern gives repeats and tape stops. Each can add one
        // per block, so the totals count blocks per track, not notes.
        for (int t : { 2, 4 })
        {
            const auto& looper = processor->chain.loopers[t];
            const auto now = processor->chain.historyPos;
            // Counts a replay whose start is set, lies before the current position and whose end
            // has not been passed. A negative start is taken as no replay.
            replaying += looper.replayFrom >= 0 && looper.replayFrom < now && now <= looper.replayUntil;
            tapeStopped += looper.tapeOn;
        }
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (lookUps, 0);
    // The framework's buffers take their memory from malloc, which the counter does not see: they
    // must still be the ones prepared.
    EXPECT_EQ (processor->chain.trackBuffer.getReadPointer (0), trackMemory);
    EXPECT_EQ (processor->chain.masterGains.get(), masterGainMemory);
    EXPECT_GT (processor->readouts.triggerCount[1].load(), 100); // the pattern really played
    EXPECT_GT (replaying, 100);                                  // and so did the looper
    EXPECT_GT (tapeStopped, 20);                                 // and the tape stop
}

TEST_F (Realtime, EveryEffectOnAllocatesNothing)
{
    busyPattern();
    // Every insert and send of every track, with step locks on the EQ and the sends, and the whole
    // master chain with a step-locked feedback.
    for (int t = 0; t < 8; ++t)
    {
        const juce::String n (t);
        setParam ("eq" + n, 1.0f);
        auto& eq = processor->effects.trackEq[t];
        eq.hp.store (60.0f), eq.lp.store (12000.0f), eq.bellCount.store (2);
        eq.gain[0].store (6.0f), eq.gain[1].store (-4.0f), eq.freq[1].store (5000.0f);
        eq.version.fetch_add (1);
        setParam ("drive" + n, 0.2f + 0.1f * (float) t);
        setParam ("delay" + n, 0.3f + 0.05f * (float) t);
        setParam ("reverb" + n, 0.8f - 0.05f * (float) t);
        // Tracks 0, 1 and 2 get a positive, a negative and a zero tone, and the rest repeat that
        // order.
        processor->effects.driveFx[t].tone.store (t % 3 == 0 ? 0.5f : t % 3 == 1 ? -0.5f : 0.0f);
        for (int s = 0; s < 32; ++s)
        {
            // Locks one of six EQ fields per step, moving on with the step: step 7 locks field 1
            // to 9, and step 8 locks field 2 to 300 + 800 = 1100.
            processor->pattern.plEq[t][s % 6][s].store (s % 6 % 2 == 1 ? 9.0f : 300.0f + 100.0f * (float) s);
            processor->pattern.plDly[t][s].store (s % 4 == 2 ? 0.9f : NAN);
            processor->pattern.plRvb[t][s].store (s % 5 == 1 ? 0.1f : NAN);
        }
    }
    for (int s = 0; s < 32; s += 3)
        processor->pattern.plFdbk[s].store (0.8f);
    setParam ("compOn", 1.0f);
    setParam ("comp", 0.7f);
    setParam ("masterDrive", 0.5f);
    setParam ("masterFdbk", 0.4f);
    auto& master = processor->effects.masterEq;
    master.hp.store (30.0f), master.bellCount.store (1), master.gain[0].store (3.0f);
    // Follows the stores for the same reason as the envelope version in busyPattern.
    master.version.fetch_add (1);
    processor->mailboxes.spectrumTap.source.store (3);

    constexpr int kBlock = 256;
    rig->prepare (48000.0, kBlock);
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    long allocations = 0;
    int lookUps = 0;
    float loudest = 0.0f;
    for (int b = 0; b < 4 * 48000 / kBlock; ++b)
    {
        // Falls at b = 0, 100 and so on up to 700, touching each of the eight track EQs once. The
        // bump is made outside the counter, while any work it sets off in the callback is counted.
        if (b % 100 == 0)
            processor->effects.trackEq[b / 100 % 8].version.fetch_add (1); // the editor moving an EQ
        block.clear();
        {
            kelvotest::AllocationCounter counter;
            const int lookUpsBefore = ParameterTree::lookUpsMadeOnThisThread();
            rig->processBlock (block, midi);
            allocations += counter.count();
            lookUps += ParameterTree::lookUpsMadeOnThisThread() - lookUpsBefore;
        }
        loudest = std::max (loudest, block.getMagnitude (0, kBlock));
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (lookUps, 0);
    EXPECT_GT (loudest, 0.01f); // the tracks and their effects really played
    EXPECT_GT (processor->readouts.triggerCount[1].load(), 30);
}

namespace
{
// A sound that notes whether it was destroyed inside the audio callback.
struct TracedSound : SampleBuffer
{
    // Overrides the base destructor, so it also runs when the last SampleBuffer::Ptr lets go. It
    // goes by the flag, not by the thread.
    ~TracedSound() override
    {
        ++destroyed;
        if (insideCallback)
            ++destroyedInCallback;
    }
    // These three are shared by all traced sounds and outlive a test, so each test zeroes the
    // counts before it makes a sound.
    static inline bool insideCallback = false;
    static inline int destroyed = 0;
    static inline int destroyedInCallback = 0;
};

// Makes a mono sound of constant level, owned by a Ptr from the start. The length is held twice,
// in the audio buffer and in numSamples, and the two must agree.
SampleBuffer::Ptr traced (int numSamples)
{
    SampleBuffer::Ptr sound = new TracedSound();
    sound->audio.setSize (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        sound->audio.setSample (0, i, 0.2f);
    sound->numSamples = numSamples;
    sound->sampleRate = 48000.0;
    return sound;
}

// Renders whole blocks of 256, rounding up: 512 samples are two blocks and 1024 are four. The flag
// is up for processBlock alone, so a sound freed between blocks does not count against the
// callback.
void renderMarked (kelvotest::EngineRig& rig, int numSamples)
{
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer none;
    for (int done = 0; done < numSamples; done += 256)
    {
        block.clear();
        TracedSound::insideCallback = true;
        rig.processBlock (block, none);
        TracedSound::insideCallback = false;
    }
}
} // namespace

TEST_F (Realtime, SlotBuffersTheCallbackDropsAreFreedElsewhere)
{
    TracedSound::destroyed = TracedSound::destroyedInCallback = 0;
    // With the transport stopped, the pad hit below is what starts the sounds.
    rig->transport.playing = false;
    for (int i = 0; i < 8; ++i)
    {
        // Each round replaces the sound in slot 0 before hitting its track, so the callback keeps
        // meeting a new sound and has to let older ones go.
        installSound (*processor, 0, traced (48000));
        processor->mailboxes.padHitTrack.store (0);
        renderMarked (*rig, 1024); // the oldest of the track's recent sounds drops out each time
    }
    EXPECT_EQ (TracedSound::destroyedInCallback, 0);
    // The rig goes first because it works on the processor, which must outlive it.
    rig.reset();
    processor.reset(); // the loader's retired sounds go with the processor, on this thread
    // Matches the eight sounds made in the loop: each was destroyed, so none leaked.
    EXPECT_EQ (TracedSound::destroyed, 8);
    EXPECT_EQ (TracedSound::destroyedInCallback, 0);
}

TEST_F (Realtime, PreviewsTheCallbackDropsAreFreedElsewhere)
{
    TracedSound::destroyed = TracedSound::destroyedInCallback = 0;
    rig->transport.playing = false;
    // The callback takes up this first preview in the render that follows and holds it from then
    // on.
    processor->postPreview (traced (4800));
    renderMarked (*rig, 512);
    // Two more posts before the next block: the first preview then has no holder but the callback.
    processor->postPreview (traced (4800));
    processor->postPreview (traced (4800));
    // The callback moves on to the third preview and drops the first. Neither that one nor the
    // overwritten second may be freed yet: this waits for the next post, made on this thread.
    renderMarked (*rig, 512);
    EXPECT_EQ (TracedSound::destroyed, 0);

    // Frees the preview the callback let go of, and the second one, which was never played.
    processor->postPreview (traced (4800));
    EXPECT_EQ (TracedSound::destroyed, 2);
    // Makes the callback switch once more, from the third preview to the fourth, which must
    // destroy nothing either.
    renderMarked (*rig, 512);
    EXPECT_EQ (TracedSound::destroyedInCallback, 0);
}
