/*
 * Renders a KelvoProcessor through a test rig under a scripted transport, then checks the sound
 * and the state left behind in the voice pool, mute chain, sequencer and readouts. Parameters,
 * atomics and mailbox requests such as padHitTrack are set between renders and show their effect
 * in the next one, so the order of setting and rendering matters. Expected sample positions rest
 * on 48 kHz and 120 BPM, where a beat is 24,000 samples and a sixteenth 6,000. A test that
 * compares two renders prepares the rig again in between, so both start from the same state.
 */
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeBurst;
using kelvotest::voiceStarts;

namespace
{
class AudioCallback : public kelvotest::EngineTest
{
protected:
    // Four bars of the default pattern with only one track's slot filled, from song position 0.
    juce::AudioBuffer<float> fourBarsOf (int track, int blockSize)
    {
        // Each call writes all slots, with nullptr for the other tracks, so a sound installed by
        // an earlier call does not stay in its slot.
        for (int slot = 0; slot < KelvoProcessor::kNumTracks; ++slot)
            installSound (*processor, slot, slot == track ? makeBurst (4800) : nullptr);
        rig->prepare (48000.0, blockSize);
        rig->transport = {};
        // 4 bars of 4 beats at 24,000 samples each: 384,000 samples.
        return rig->render (4 * 4 * 24000);
    }
};
} // namespace

// Voice starts must fall on exact samples, and the smaller blocks must reproduce the 4096 render,
// so an event moved to the edge of its block would show up here.
TEST_F (AudioCallback, DefaultPatternStartsOnTheGridAtEveryBlockSize)
{
    for (const auto& lane : kelvotest::defaultPatternLanes())
    {
        juce::AudioBuffer<float> reference;
        // 4096 comes first because the first render becomes the reference; a size of 1 makes each
        // sample a block of its own.
        for (int blockSize : { 4096, 511, 64, 1 })
        {
            const auto out = fourBarsOf (lane.track, blockSize);
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (voiceStarts (out.getReadPointer (c), out.getNumSamples()), lane.starts)
                    << "track " << lane.track << ", block " << blockSize << ", channel " << c;

            // Empty on the first pass, which is then compared with itself; the real comparison
            // begins with the second block size.
            if (reference.getNumSamples() == 0)
                reference.makeCopyOf (out);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_NEAR (out.getSample (c, i), reference.getSample (c, i), 1.0e-6f)
                        << "track " << lane.track << ", block " << blockSize << ", sample " << i;
        }
    }
}

namespace
{
// A steady tone on track 0, long enough to outlast every test.
void installTone (KelvoProcessor& processor, int slot = 0)
{
    // The phase offset of 0.3 makes the tone begin at about 0.148 instead of 0, so its first
    // sample is already audible.
    installSound (
        processor, slot,
        kelvotest::makeSound (
            48000 * 4, [] (int i)
            { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0 + 0.3); }));
}

// The muted render follows the reference until `at`, then ramps to silence over 144 samples.
void expectMuteRampAt (const juce::AudioBuffer<float>& muted, const juce::AudioBuffer<float>& reference, int at)
{
    // Looks at channel 0. The loops index from at - 200 to at + 143, so both buffers must reach
    // that far on either side of `at`.
    const auto* out = muted.getReadPointer (0);
    const auto* ref = reference.getReadPointer (0);
    for (int i = at - 200; i < at; ++i)
        ASSERT_FLOAT_EQ (out[i], ref[i]) << "sample " << i;
    // The gain drops from the first ramp sample on: k = 0 has 143/144, and k = 143 is already 0.
    for (int k = 0; k < 144; ++k)
        ASSERT_NEAR (out[at + k], ref[at + k] * (1.0f - (k + 1) / 144.0f), 1.0e-5f) << "ramp sample " << k;
    for (int i = at + 144; i < muted.getNumSamples(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i;
}
} // namespace

// The mute is set between two partial renders, and the joined result is held against an unmuted
// render from the same start.
TEST_F (AudioCallback, MuteWhileRollingWaitsForTheNextSixteenth)
{
    keepOnlyTracks ({ 0 });
    setSteps (0, { 0 });
    installTone (*processor);
    // Blocks of 480 divide both 9600 and 12000, so the mute and the sixteenth boundary each fall
    // on a block edge.
    rig->prepare (48000.0, 480);

    // Muted at beat 0.4, 0.1 beat before the boundary at beat 0.5: the ramp starts 2,400 samples later.
    rig->transport = {};
    const auto reference = rig->render (20000);
    // Preparing again and resetting the transport puts the second render back at song position 0;
    // otherwise it would continue after the reference.
    rig->prepare (48000.0, 480);
    rig->transport = {};
    auto muted = rig->render (9600);
    setParam ("mute0", 1.0f);
    // Grows the buffer while keeping its first 9600 samples, so the part rendered after the mute
    // can be copied in at its own time.
    muted.setSize (2, 20000, true, true);
    const auto rest = rig->render (20000 - 9600);
    for (int c = 0; c < 2; ++c)
        muted.copyFrom (c, 9600, rest, c, 0, rest.getNumSamples());

    // 9600 samples are beat 0.4, and 2400 more reach beat 0.5 at sample 12000.
    expectMuteRampAt (muted, reference, 9600 + 2400);
    // A muted voice must be released once the ramp is over, not kept running in silence.
    for (const auto& voice : processor->voicePool.voices[0])
        EXPECT_FALSE (voice.active);
}

// With the transport stopped there is no sixteenth to wait for, so the ramp has to begin with the
// first sample rendered after the change.
TEST_F (AudioCallback, MuteWhileStoppedActsAtTheNextBlock)
{
    installTone (*processor);
    rig->transport.playing = false;
    // With no sequencer steps running, a pad hit is what starts the voice; it is stored again
    // before each render that needs one.
    processor->mailboxes.padHitTrack.store (0);
    const auto reference = rig->render (4096);

    rig->prepare (48000.0, 512);
    processor->mailboxes.padHitTrack.store (0);
    // 1024 samples are two whole blocks, so the mute is seen at the start of the third.
    auto muted = rig->render (1024);
    setParam ("mute0", 1.0f);
    muted.setSize (2, 4096, true, true);
    const auto rest = rig->render (3072);
    for (int c = 0; c < 2; ++c)
        muted.copyFrom (c, 1024, rest, c, 0, rest.getNumSamples());
    expectMuteRampAt (muted, reference, 1024);

    // Unmuting ramps back in over the same 3 ms.
    setParam ("mute0", 0.0f);
    // The ramp to silence is behind us, so a new hit gives the reopened track something to play.
    processor->mailboxes.padHitTrack.store (0);
    const auto back = rig->render (512);
    // Sample 300 lies past the 144-sample ramp, where the gain should have arrived at 1.
    EXPECT_GT (std::abs (back.getSample (0, 300)), 0.0f);
    EXPECT_NEAR (processor->chain.muteGains[0], 1.0f, 1.0e-6f);
}

// Checks the silenced flags the callback derives from the mute and solo parameters, rather than
// the sound. In the last row tracks 3 and 5 are soloed: 3 plays despite its mute, while 4 and the
// other tracks are silenced.
TEST_F (AudioCallback, SoloSilencesEveryOtherTrack)
{
    struct Case
    {
        std::vector<int> muted, soloed;
        std::vector<int> silent;
    };
    const Case cases[] = {
        { { 2 }, {}, { 2 } },
        { {}, { 3 }, { 0, 1, 2, 4, 5, 6, 7 } },
        { { 3, 4 }, { 3, 5 }, { 0, 1, 2, 4, 6, 7 } }, // a soloed track plays even when muted
    };
    rig->transport.playing = false;
    for (const auto& c : cases)
    {
        // Both switches are written for all eight tracks, so nothing set by the previous row
        // carries over.
        for (int t = 0; t < 8; ++t)
        {
            setParam ("mute" + juce::String (t), std::count (c.muted.begin(), c.muted.end(), t) ? 1.0f : 0.0f);
            setParam ("solo" + juce::String (t), std::count (c.soloed.begin(), c.soloed.end(), t) ? 1.0f : 0.0f);
        }
        // The flags are worked out in the callback, so a block has to run before they are read.
        rig->render (64);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ (processor->chain.pendingSilenced[t], std::count (c.silent.begin(), c.silent.end(), t) > 0)
                << "track " << t;
    }
}

TEST_F (AudioCallback, TempoIsPublishedInHundredthsOfABeat)
{
    struct Case
    {
        double bpm;
        int stored;
    };
    // The order of the rows matters: the tempo of 0 must leave the 6000 stored by the row before
    // it.
    for (const auto& c : { Case { 127.996, 12800 }, Case { 90.004, 9000 }, Case { 60.0, 6000 }, Case { 0.0, 6000 } })
    {
        rig->transport.bpm = c.bpm; // 0: the host reports no tempo, the last one stays
        rig->render (64);
        EXPECT_EQ (processor->readouts.bpmTimes100.load(), c.stored) << c.bpm;
    }
    // A host that gives no position must not disturb the published tempo either.
    rig->transport.hasPosition = false;
    rig->render (64);
    EXPECT_EQ (processor->readouts.bpmTimes100.load(), 6000);
}

// Three tracks start the same tone on step 0 but stop in three ways: track 0 as a one-shot, track
// 1 as a loop, track 2 as a slice that has run on into the rest of its sound.
TEST_F (AudioCallback, StoppingRingsOutOneShotsAndFadesLoops)
{
    keepOnlyTracks ({ 0, 1, 2 });
    for (int t : { 0, 1, 2 })
    {
        setSteps (t, { 0 });
        installTone (*processor, t);
    }
    setParam ("loopOn1", 1.0f);
    setParam ("loopEnd1", 0.1f); // a 0.4 s loop
    setParam ("sliceMode2", 1.0f);
    setParam ("mono2", 1.0f);
    processor->effects.sliceSettings[2].count.store (2);
    processor->effects.sliceSettings[2].start[1].store (0.25f); // slice 0 ends at 1 s; step 1 is silent
    // A lock on step 0 of track 0, there to show that stopping releases it.
    processor->pattern.plLP[0][0].store (500.0f);

    // 4800 samples stay inside the first sixteenth, so step 0 is still current and no later step
    // has played.
    rig->render (4800);
    EXPECT_EQ (processor->chain.trackFilters[0].lpLock, 500.0f);
    const auto& ringing = processor->voicePool.voices[2][0];
    ASSERT_TRUE (ringing.active);
    EXPECT_EQ (ringing.ringOutEnd, 48000 + 32); // the slice end with its room for the edge fade
    // While rolling, the voice may play to the end of the 4 s sound; ringOutEnd just remembers
    // where the slice itself ends.
    EXPECT_EQ (ringing.regionEnd, 4 * 48000);

    rig->transport.playing = false;
    // One block of 512 outlasts the loop's 240-sample fade, so its voice must already be free.
    const auto out = rig->render (512);
    EXPECT_TRUE (processor->voicePool.voices[0][0].active); // a one-shot plays on
    EXPECT_EQ (processor->voicePool.voices[0][0].fade, -1);
    EXPECT_FALSE (processor->voicePool.voices[1][0].active); // the loop faded within 240 samples
    EXPECT_TRUE (ringing.active);                            // cut back to its slice end, which lies ahead
    // Stopping moves the remembered slice end into regionEnd and clears ringOutEnd to -1.
    EXPECT_EQ (ringing.regionEnd, 48000 + 32);
    EXPECT_EQ (ringing.ringOutEnd, -1);

    EXPECT_FALSE (processor->sequencer.wasPlaying);
    EXPECT_FALSE (processor->sequencer.recordReady);
    EXPECT_EQ (processor->sequencer.feedbackStep, -1);
    EXPECT_EQ (processor->readouts.playStep[0].load(), -1);
    EXPECT_EQ (processor->readouts.playCycle[0].load(), -1);
    // NaN means that no lock is held, since any ordinary number could be a locked value.
    EXPECT_TRUE (std::isnan (processor->chain.trackFilters[0].lpLock));
}

// Counterpart to the case where the slice end lies ahead: here the voice has passed it, and
// cutting back to it would end the sound abruptly.
TEST_F (AudioCallback, StoppingPastTheSliceEndFadesOverAShortTail)
{
    keepOnlyTracks ({ 2 });
    setSteps (2, { 0 });
    installTone (*processor, 2);
    setParam ("sliceMode2", 1.0f);
    setParam ("mono2", 1.0f);
    processor->effects.sliceSettings[2].count.store (2);
    processor->effects.sliceSettings[2].start[1].store (0.05f); // slice 0 ends at 0.2 s

    // 24,000 samples are well past the slice end at 9,600 (0.05 of 4 s).
    rig->render (24000);
    rig->transport.playing = false;
    rig->render (512);
    const auto& voice = processor->voicePool.voices[2][0];
    ASSERT_TRUE (voice.active);
    EXPECT_EQ (voice.fadeLen, 7200); // 0.15 s
    EXPECT_EQ (voice.hold, -1);
    // Together with the 512 samples since the stop this makes exactly 7,200, the full fade length.
    rig->render (7200 - 512);
    EXPECT_TRUE (voice.active); // the 7,200th fade sample has gain 1/7200
    // The voice is released on the sample after the last faded one.
    rig->render (1);
    EXPECT_FALSE (voice.active);
}

// Each slot lists its four most recent buffers, newest first, and a voice may play on while its
// buffer is listed. Four sounds fill the list; a fifth pushes out the oldest.
TEST_F (AudioCallback, VoicesStopWhenTheirBufferLeavesTheRecentFour)
{
    rig->transport.playing = false;
    // These pointers keep the five buffers alive for the whole test, so comparing raw addresses
    // below cannot confuse one with another.
    std::vector<SampleBuffer::Ptr> sounds;
    for (int i = 0; i < 5; ++i)
        sounds.push_back (kelvotest::makeBurst (48000 * 2, 200.0 + 100.0 * i));

    const auto playing = [this] (const SampleBuffer::Ptr& sound)
    {
        for (const auto& voice : processor->voicePool.voices[0])
            if (voice.active && voice.buffer == sound.get())
                return true;
        return false;
    };
    for (int i = 0; i < 4; ++i)
    {
        // The sound goes in before the hit and a render follows, so each of the four gets a voice
        // of its own. The list then reads 3, 2, 1, 0.
        installSound (*processor, 0, sounds[(size_t) i]);
        processor->mailboxes.padHitTrack.store (0);
        rig->render (256);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (playing (sounds[(size_t) i])) << i;

    // Back to a sound still in the list: nothing shifts, nothing stops.
    installSound (*processor, 0, sounds[1]);
    rig->render (256);
    // Sound 3 stays in front although sound 1 is installed again: a listed buffer is not moved up.
    EXPECT_EQ (processor->voicePool.recentBuffers[0][0], sounds[3]);
    EXPECT_TRUE (playing (sounds[0]));

    installSound (*processor, 0, sounds[4]);
    // The list becomes 4, 3, 2, 1, which drops sound 0 and stops its voice.
    rig->render (256);
    EXPECT_FALSE (playing (sounds[0]));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE (playing (sounds[(size_t) i])) << i;
    EXPECT_EQ (processor->voicePool.recentBuffers[0][0], sounds[4]);
    EXPECT_EQ (processor->voicePool.recentBuffers[0][3], sounds[1]);
}

// The version counter is the signal to copy: edited points stay unseen by the voices until it
// moves.
TEST_F (AudioCallback, EnvelopesAreCopiedWhenTheirVersionMoves)
{
    rig->render (64);
    auto& env = processor->effects.ampEnv[0];
    EXPECT_EQ (processor->voicePool.ampCurveVersions[0], env.version.load());
    EXPECT_TRUE (processor->voicePool.ampCurves[0].flat);

    const float points[3][2] = { { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } };
    for (int i = 0; i < 3; ++i)
    {
        env.x[i].store (points[i][0]);
        env.y[i].store (points[i][1]);
    }
    // Count and switch are stored without touching the version, to show that they do not trigger a
    // copy themselves.
    env.count.store (3);
    env.on.store (true);
    rig->render (64);
    EXPECT_TRUE (processor->voicePool.ampCurves[0].flat); // no new version yet: nothing copied

    // The version moves after the points, count and switch are stored, so the copy picks up a
    // finished envelope.
    env.version.fetch_add (1);
    rig->render (64);
    const auto& curve = processor->voicePool.ampCurves[0];
    EXPECT_FALSE (curve.flat);
    EXPECT_EQ (curve.count, 3);
    EXPECT_EQ (curve.y[1], 0.0f);
    EXPECT_EQ (curve.x[1], 0.5f);

    // A pitch envelope switched on with every point at 0 changes nothing: it stays flat.
    processor->effects.pitchEnv[1].on.store (true);
    processor->effects.pitchEnv[1].version.fetch_add (1);
    rig->render (64);
    EXPECT_TRUE (processor->voicePool.pitchCurves[1].flat);
    // The version is taken over even when the curve stays flat, so the same envelope is not
    // examined again in each block.
    EXPECT_EQ (processor->voicePool.pitchCurveVersions[1], processor->effects.pitchEnv[1].version.load());
}

// A mono preview goes to each side at 0.7071 (1/√2), so 0.25 comes out as about 0.177; a stereo
// one keeps its level.
TEST_F (AudioCallback, PreviewStartsOnHandOverAndStopsOnRequest)
{
    rig->transport.playing = false;
    struct Case
    {
        int channels;
        float pan;
    };
    for (const auto& c : { Case { 1, 0.70710677f }, Case { 2, 1.0f } })
    {
        processor->postPreview (kelvotest::makeSound (
            48000, [] (int) { return 0.25f; }, c.channels));
        const auto out = rig->render (512);
        EXPECT_TRUE (processor->voicePool.previewVoice.active);
        EXPECT_FLOAT_EQ (processor->voicePool.previewVoice.panL, c.pan);
        EXPECT_NEAR (out.getSample (0, 100), 0.25f * c.pan, 1.0e-6f); // after the master chain, at 0 dB

        // The stop acts at the start of the next block without a fade, so that whole block is
        // silent.
        processor->mailboxes.stopPreview.store (true);
        const auto stopped = rig->render (512);
        EXPECT_FALSE (processor->voicePool.previewVoice.active);
        EXPECT_EQ (stopped.getMagnitude (0, 512), 0.0f);
    }

    // A preview without samples is taken over but never starts.
    processor->postPreview (kelvotest::makeSound (0, [] (int) { return 0.0f; }));
    rig->render (64);
    EXPECT_FALSE (processor->voicePool.previewVoice.active);
    EXPECT_EQ (processor->slots.currentPreview->numSamples, 0);
}

TEST_F (AudioCallback, PlayheadTapFollowsTheSelectedTracksNewestVoice)
{
    rig->transport.playing = false;
    installSound (*processor, 2, kelvotest::makeBurst (48000));
    setParam ("instrumentType", 2.0f);
    rig->render (64);
    // With no voice playing, the tap shows a position of -1 and a rate of 0.
    EXPECT_EQ (processor->readouts.playheadTap.position.load(), -1.0f);
    EXPECT_EQ (processor->readouts.playheadTap.rate.load(), 0.0f);

    processor->mailboxes.padHitTrack.store (2);
    rig->render (9 * 512);
    // The position is a fraction of the sound: 4608 of 48,000 samples give 0.096.
    EXPECT_NEAR (processor->readouts.playheadTap.position.load(), 9 * 512 / 48000.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor->readouts.playheadTap.rate.load(), 1.0f); // the whole sound per second
    EXPECT_FLOAT_EQ (processor->readouts.playheadTap.blockSeconds.load(), 512.0f / 48000.0f);
    EXPECT_GT (processor->readouts.playheadTap.stamp.load(), 0.0);
}

TEST_F (AudioCallback, SpectrumTapHearsTheScopedSource)
{
    rig->transport.playing = false;
    // An empty track in scope: the analyser gets silence.
    processor->mailboxes.spectrumTap.ring[5].store (0.7f);
    // The value planted in the ring must be overwritten with 0, which shows that silence is
    // written rather than the write skipped.
    processor->mailboxes.spectrumTap.source.store (3);
    rig->render (512);
    EXPECT_EQ (processor->mailboxes.spectrumTap.writeIndex.load(), 512);
    EXPECT_EQ (processor->mailboxes.spectrumTap.ring[5].load(), 0.0f);

    // The master: the mean of the output's two channels.
    processor->mailboxes.spectrumTap.source.store (8);
    processor->postPreview (kelvotest::makeSound (48000, [] (int) { return 0.5f; }));
    const auto out = rig->render (512);
    EXPECT_TRUE (processor->mailboxes.spectrumTap.fresh.load());
    // The write index runs on across a change of source: 512 from the first block and 512 from
    // this one.
    EXPECT_EQ (processor->mailboxes.spectrumTap.writeIndex.load(), 1024);
}

TEST_F (AudioCallback, OutputPeakFallsByAFactorEIn300Milliseconds)
{
    rig->transport.playing = false;
    // The 64-sample burst ends within the first render, so what follows is silence and the peak
    // can fall undisturbed.
    installSound (*processor, 0, kelvotest::makeBurst (64, 1000.0, 0.9f));
    processor->mailboxes.padHitTrack.store (0);
    const auto hit = rig->render (480);
    const float peak = processor->readouts.outputPeak.load();
    EXPECT_FLOAT_EQ (peak, hit.getMagnitude (0, 480));
    // 14,400 samples are 0.3 s, after which about 0.368 of the peak should remain.
    rig->render (14400);
    EXPECT_NEAR (processor->readouts.outputPeak.load(), peak * std::exp (-1.0f), peak * 0.001f);
}
