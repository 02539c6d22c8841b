#include "support/EngineRig.h"
#include "support/Signals.h"
#include <cstring>

using kelvotest::installSound;
using kelvotest::makeBurst;

namespace
{
using kelvotest::kTestRate;

class TrackSends : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        rig->transport.playing = false;
        rig->prepare (kTestRate, 512);
    }

    // The split of a constant block of 1 on track 0: dry, delay send and reverb send, left side.
    struct Split
    {
        std::vector<float> dry, delay, reverb;
    };

    Split split (int n, const StepMark* marks = nullptr, int markCount = 0, int track = 0)
    {
        Split s { std::vector<float> ((size_t) n, 1.0f), std::vector<float> ((size_t) n),
                  std::vector<float> ((size_t) n) };
        std::vector<float> right ((size_t) n, 1.0f), delayRight ((size_t) n), reverbRight ((size_t) n);
        processor->runSends (processor->chain.sendRides[track], s.dry.data(), right.data(), s.delay.data(),
                             delayRight.data(), s.reverb.data(), reverbRight.data(), n, marks, markCount, track);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (right[(size_t) i], s.dry[(size_t) i]) << i;
            EXPECT_EQ (delayRight[(size_t) i], s.delay[(size_t) i]) << i;
            EXPECT_EQ (reverbRight[(size_t) i], s.reverb[(size_t) i]) << i;
        }
        return s;
    }

    // Track 0 hit by the pad with a short burst and rendered for n samples from a fresh preparation.
    juce::AudioBuffer<float> hit (int n)
    {
        installSound (*processor, 0, makeBurst (480));
        rig->prepare (kTestRate, 512);
        processor->mailboxes.padHitTrack.store (0);
        return rig->render (n);
    }
};

double energyOf (const juce::AudioBuffer<float>& b, int channel, int from, int count)
{
    return kelvotest::energy (b.getReadPointer (channel) + from, count);
}
} // namespace

TEST_F (TrackSends, KnobsSplitTheTrackIntoDryAndSends)
{
    struct Case
    {
        float delay, reverb, dry, delaySend, reverbSend;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }, { 0.25f, 0.0f, 1.0f, 0.5f, 0.0f }, { 0.75f, 0.0f, 0.70710677f, 1.0f, 0.0f },
        { 0.0f, 0.3f, 1.0f, 0.0f, 0.3f }, { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },  { 0.75f, 0.75f, 0.5f, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        setParam ("delay0", c.delay);
        setParam ("reverb0", c.reverb);
        rig->prepare (kTestRate, 512);
        const auto s = split (64);
        // Every gain arrives on the 32nd sample and stays.
        EXPECT_NEAR (s.dry[31], c.dry, 1.0e-6f) << c.delay << " " << c.reverb;
        EXPECT_NEAR (s.delay[31], c.delaySend, 1.0e-6f) << c.delay << " " << c.reverb;
        EXPECT_NEAR (s.reverb[31], c.reverbSend, 1.0e-6f) << c.delay << " " << c.reverb;
        EXPECT_EQ (s.dry[63], s.dry[31]);
        EXPECT_EQ (s.delay[63], s.delay[31]);
        EXPECT_EQ (s.reverb[63], s.reverb[31]);
    }
}

TEST_F (TrackSends, SendsAtZeroLeaveTheTrackUntouched)
{
    const auto s = split (512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (s.dry[(size_t) i], 1.0f) << i;
        ASSERT_EQ (s.delay[(size_t) i], 0.0f) << i;
        ASSERT_EQ (s.reverb[(size_t) i], 0.0f) << i;
    }
}

TEST_F (TrackSends, LocksTakeHoldThirtyTwoSamplesBeforeTheirStep)
{
    processor->pattern.activeMask[0].store (0xffffffffu);
    processor->pattern.plDly[0][3].store (0.25f);
    processor->pattern.plRvb[0][3].store (0.4f);
    const StepMark marks[] = { { 40, 3, false, false } };
    const auto s = split (128, marks, 1);
    EXPECT_EQ (s.delay[7], 0.0f);
    EXPECT_GT (s.delay[8], 0.0f); // the ramp starts at sample 8
    EXPECT_EQ (s.delay[39], 0.5f);
    EXPECT_EQ (s.reverb[39], 0.4f);
    EXPECT_EQ (processor->chain.sendRides[0].delayLock, 0.25f);

    // Marks within the lead of the block start act at once.
    rig->prepare (kTestRate, 512);
    const StepMark early[] = { { 32, 3, false, false } };
    EXPECT_GT (split (8, early, 1).delay[0], 0.0f);
}

TEST_F (TrackSends, LocksOfSilentStepsAreIgnoredAndLocksOffClearsThem)
{
    processor->pattern.activeMask[0].store (0x0000000fu); // steps 0 to 3 on
    for (int step = 0; step < 8; ++step)
        processor->pattern.plDly[0][step].store (0.25f);
    struct Case
    {
        StepMark mark;
        bool changes;
    };
    const Case cases[] = {
        { { 0, 2, false, false }, true },
        { { 0, 5, false, false }, false }, // the step is off
        { { 0, 1, false, true }, false },  // the step is skipped on this pass
    };
    for (const auto& c : cases)
    {
        rig->prepare (kTestRate, 512);
        const auto s = split (64, &c.mark, 1);
        EXPECT_EQ (s.delay[63], c.changes ? 0.5f : 0.0f) << c.mark.step;
    }

    const StepMark on[] = { { 0, 2, false, false } }, off[] = { { 0, 3, true, false } };
    split (64, on, 1);
    ASSERT_EQ (processor->chain.sendRides[0].delayLock, 0.25f);
    EXPECT_EQ (split (64, off, 1).delay[63], 0.0f); // back to the knob
    EXPECT_TRUE (std::isnan (processor->chain.sendRides[0].delayLock));
    EXPECT_TRUE (std::isnan (processor->chain.sendRides[0].reverbLock));
}

TEST_F (TrackSends, DelaySendEchoesAtTheSyncedDivision)
{
    struct Case
    {
        float division;
        int echoAt;
    };
    for (const auto& c : { Case { 4.0f, 18000 }, Case { 2.0f, 24000 } }) // 1/8. and 1/4 at 120 BPM
    {
        setParam ("dlyDiv0", c.division);
        setParam ("delay0", 0.0f);
        const auto dry = hit (c.echoAt + 4800);
        setParam ("delay0", 0.25f);
        const auto echoed = hit (c.echoAt + 4800);

        // Nothing comes back before the echo time; then the burst returns.
        const double before = energyOf (echoed, 0, 4800, c.echoAt - 4800 - 200);
        const double echo = energyOf (echoed, 0, c.echoAt, 1200);
        EXPECT_LT (before, 1.0e-6 * echo) << c.division;
        EXPECT_GT (echo, 0.01 * energyOf (dry, 0, 0, 1200)) << c.division;
        EXPECT_LT (energyOf (dry, 0, c.echoAt, 1200), 1.0e-9) << c.division;

        const std::vector<float> left (echoed.getReadPointer (0), echoed.getReadPointer (0) + echoed.getNumSamples());
        const int onset = kelvotest::firstAbove (left, 4800, 0.01f);
        EXPECT_NEAR (onset, c.echoAt, 60) << c.division; // the echo band and diffuser smear it by under a millisecond
    }
}

TEST_F (TrackSends, ReverbSendLeavesATailOnBothSides)
{
    const auto dry = hit (48000);
    setParam ("reverb0", 0.5f);
    const auto wet = hit (48000);
    for (int c = 0; c < 2; ++c)
    {
        const double tail = energyOf (wet, c, 4800, 19200);
        EXPECT_GT (tail, 1.0e-3 * energyOf (wet, c, 0, 480)) << c;
        EXPECT_GT (tail, 1.0e4 * energyOf (dry, c, 4800, 19200)) << c; // without the send the burst is gone
    }
    // The room's sides differ: it is stereo, not the mono burst spread out.
    double difference = 0.0;
    for (int i = 4800; i < 24000; ++i)
        difference += std::abs (wet.getSample (0, i) - wet.getSample (1, i));
    EXPECT_GT (difference, 1.0);
}

namespace
{
using kelvotest::kSixteenth;

// Four tracks whose sends shut, open and rest in turn, rendered with the resting sends left out or
// run in full.
class SendsAtRest : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({ 0, 1, 2, 3 });
        for (int t = 0; t < 4; ++t)
        {
            installSound (*processor, t, makeBurst (2400, 300.0 + 250.0 * t, 0.5f));
            setSteps (t, { 0, 4, 8, 12 });
        }
        // Track 1's delay has no feedback, so its lines fall silent soon after its send shuts.
        processor->effects.delayFx[1].feedback.store (0.0f);
        // Track 3's knobs stay at 0: its sends open on step locks alone.
        processor->pattern.plDly[3][4].store (0.6f);
        processor->pattern.plRvb[3][8].store (0.4f);
    }

    void setSends (int track, float delay, float reverb)
    {
        setParam ("delay" + juce::String (track), delay);
        setParam ("reverb" + juce::String (track), reverb);
    }

    static void append (juce::AudioBuffer<float>& all, const juce::AudioBuffer<float>& part)
    {
        const int at = all.getNumSamples();
        all.setSize (2, at + part.getNumSamples(), true);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, at, part, c, 0, part.getNumSamples());
    }

    // Track 1 sends, shuts for long enough to rest, then sends again; track 2 opens only at the
    // end; track 0 never sends. `seen` gets each track's resting sends after each phase.
    juce::AudioBuffer<float> play (bool leaveOut, std::vector<std::vector<RestingSends>>* seen = nullptr)
    {
        processor->chain.leaveRestingSendsOut = leaveOut;
        setSends (0, 0.0f, 0.0f);
        setSends (1, 0.5f, 0.4f);
        setSends (2, 0.0f, 0.0f);
        setSends (3, 0.0f, 0.0f);
        rig->transport.ppq = 0.0;
        rig->prepare (kTestRate, 256);
        juce::AudioBuffer<float> all (2, 0);
        const auto phase = [&] (int samples)
        {
            append (all, rig->render (samples));
            if (seen != nullptr)
                seen->emplace_back (processor->chain.restingSends, processor->chain.restingSends + 4);
        };
        phase (8 * kSixteenth);
        setSends (1, 0.0f, 0.0f);
        phase (48 * kSixteenth); // six seconds: the delay's lines and the room die away
        setSends (1, 0.3f, 0.5f);
        setSends (2, 0.7f, 0.2f);
        phase (8 * kSixteenth);
        return all;
    }

    static bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) !=
                0)
                return false;
        return true;
    }
};
} // namespace

TEST_F (SendsAtRest, LeftOutTheyRenderTheSameBitsAsTheFullRun)
{
    std::vector<std::vector<RestingSends>> seen;
    const auto full = play (false);
    const auto shortcut = play (true, &seen);
    EXPECT_TRUE (sameBits (full, shortcut));
    EXPECT_GT (full.getMagnitude (0, full.getNumSamples()), 0.05f); // the tracks really played

    // The shortcut was taken where a send stayed shut into a silent effect, and nowhere else.
    ASSERT_EQ (seen.size(), 3u);
    const auto rests = [&] (size_t phase, int track) { return seen[phase][(size_t) track].delay; };
    EXPECT_TRUE (rests (0, 0) && rests (1, 0) && rests (2, 0));  // never sends
    EXPECT_FALSE (rests (0, 1));                                 // sending
    EXPECT_TRUE (rests (1, 1) && seen[1][1].reverb);             // shut long enough: both rest
    EXPECT_FALSE (rests (2, 1) || rests (2, 2));                 // sending again
    EXPECT_FALSE (rests (0, 3) || rests (1, 3) || rests (2, 3)); // its locks keep the echoes going
}

TEST_F (SendsAtRest, ADelayShutWhileItSoundsRingsOutItsTail)
{
    // Track 1 alone, its send shut while its echoes still feed back: the echoes go on, and the delay
    // is not left out while they do.
    keepOnlyTracks ({ 1 });
    processor->effects.delayFx[1].feedback.store (0.6f);
    processor->chain.leaveRestingSendsOut = true;
    setSends (1, 0.5f, 0.0f);
    rig->transport.ppq = 0.0;
    rig->prepare (kTestRate, 256);
    rig->render (4 * kSixteenth);
    setSends (1, 0.0f, 0.0f);
    clearPattern (1);
    const auto tail = rig->render (8 * kSixteenth);
    EXPECT_FALSE (processor->chain.restingSends[1].delay);
    // The hit's third echo, over half a second after the send shut, is still there.
    EXPECT_GT (tail.getMagnitude (0, 4 * kSixteenth, 4 * kSixteenth), 1.0e-3f);
}

TEST_F (SendsAtRest, LoopExportLeavesThemOutWithTheSameBits)
{
    setSends (0, 0.0f, 0.0f);
    setSends (1, 0.4f, 0.3f);
    setSends (2, 0.0f, 0.0f);
    setSends (3, 0.0f, 0.0f);
    juce::AudioBuffer<float> loops[2];
    for (const bool leaveOut : { false, true })
    {
        processor->chain.leaveRestingSendsOut = leaveOut;
        loops[leaveOut ? 1 : 0] = processor->renderLoop ({ 0, 1, 2, 3 }, true, 120.0, kTestRate);
    }
    ASSERT_GT (loops[0].getNumSamples(), 0);
    EXPECT_GT (loops[0].getMagnitude (0, loops[0].getNumSamples()), 0.05f);
    EXPECT_TRUE (sameBits (loops[0], loops[1]));
}
