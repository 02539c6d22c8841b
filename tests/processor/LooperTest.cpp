#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
using kelvotest::kBeat;
using kelvotest::kSixteenth;
constexpr juce::int64 kForever = std::numeric_limits<juce::int64>::max();

// Repeat values of a few divisions (the "repeat" knob and the "plRep" lane share them).
constexpr float kHalf = 0.01f, kQuarter = 0.07f, kSixteenthNote = 0.15f, kThirtySecond = 0.2741f,
                kSixtyFourth = 0.5148f;

// Something done to the processor when the song reaches a beat.
struct Action
{
    double beat;
    std::function<void()> run;
};

// Track 0 in slice mode plays every step of a short sound whose samples all differ, each step at its
// own velocity, so any stretch of the track's output tells which step it came from.
class Looper : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({ 0 });
        processor->pattern.activeMask[0].store (0xffffffffu);
        for (int s = 0; s < 32; ++s)
            for (int h = 0; h < 3; ++h)
                processor->pattern.velocities[0][s][h].store (127.0f - 3.0f * (float) s);
        setParam ("sliceMode0", 1.0f);
        installSound (*processor, 0, sound (4000));
    }

    static SampleBuffer::Ptr sound (int length)
    {
        juce::Random random (7);
        std::vector<float> noise ((size_t) length);
        for (auto& x : noise)
            x = random.nextFloat() - 0.5f;
        return makeSound (length,
                          [noise, length] (int i) { return noise[(size_t) i] * (1.0f - (float) i / (float) length); });
    }

    // Plays from song position 0 to endBeat, running each action when its beat is reached, and counts
    // the sequencer's hits on the track in `hits`. A reference run passes apply = false: the same
    // blocks are rendered, but the actions are left out.
    std::vector<float> perform (const std::vector<Action>& actions, double endBeat, bool apply = true)
    {
        const int hitsBefore = processor->readouts.triggerCount[0].load();
        rig->prepare (48000.0, rig->blockSize);
        rig->transport = {};
        std::vector<float> out;
        const auto playTo = [&] (double beat)
        {
            const int n = (int) std::llround (beat * kBeat) - (int) out.size();
            if (n <= 0)
                return;
            const auto block = rig->render (n);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        };
        for (const auto& action : actions)
        {
            playTo (action.beat);
            if (apply)
                action.run();
        }
        playTo (endBeat);
        hits = processor->readouts.triggerCount[0].load() - hitsBefore;
        return out;
    }

    int hits = 0;

    Action knob (double beat, float repeat)
    {
        return { beat, [this, repeat] { setParam ("repeat0", repeat); } };
    }

    // Expects a stretch of the take to be the reference's capture played over and over at a gain,
    // apart from the crossfade at the end of each pass.
    static void expectRepeats (const std::vector<float>& take, const std::vector<float>& reference, int from, int to,
                               int base, int segment, float gain)
    {
        const int fade = std::min (segment / 4, 64);
        int compared = 0;
        for (int i = from; i < to; ++i)
        {
            const int phase = (i - base) % segment;
            if (phase >= segment - fade)
                continue;
            ASSERT_NEAR (take[(size_t) i], gain * reference[(size_t) (base + phase)], 1.0e-5f) << "sample " << i;
            ++compared;
        }
        EXPECT_GT (compared, (to - from) / 2);
    }

    static void expectSame (const std::vector<float>& take, const std::vector<float>& reference, int from, int to,
                            float tolerance = 0.0f)
    {
        for (int i = from; i < to; ++i)
            ASSERT_NEAR (take[(size_t) i], reference[(size_t) i], tolerance) << "sample " << i;
    }
};
} // namespace

TEST_F (Looper, TheKnobRepeatsItsDivisionUntilItIsTurnedOff)
{
    struct Case
    {
        const char* name;
        float repeat;
        double on, off;       // beats at which the knob is turned on and back off
        int base, replayFrom; // history positions (samples from the start)
        int segment;
        float gain;
        int startStep;
        double released; // the boundary at which the replay stops
    };
    const Case cases[] = {
        // The beat the boundary at 3.25 lies in began at 3.0: it is already in the history.
        { "quarter at 3.25", kQuarter, 3.2, 5.1, 3 * kBeat, 4 * kBeat, kBeat, 1.0f, 12, 5.25 },
        // Half a bar at 3.25 started on beat 2.
        { "half at 3.25", kHalf, 3.2, 5.1, 2 * kBeat, 4 * kBeat, 2 * kBeat, 1.0f, 8, 5.25 },
        // A sixteenth or shorter captures from the boundary itself.
        { "thirty-second at 2.0", kThirtySecond, 1.9, 2.6, 2 * kBeat, 2 * kBeat + 3000, 3000, 0.8408964f, 8, 2.75 },
        { "sixteenth at 1.5", kSixteenthNote, 1.45, 1.95, 36000, 42000, 6000, 1.0f, 6, 2.0 },
    };

    const double end = 6.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = perform ({ knob (c.on, c.repeat), knob (c.off, 0.0f) }, end, false);
        const int referenceHits = hits;

        std::vector<Action> actions { knob (c.on, c.repeat),
                                      { c.on + 0.1,
                                        [&]
                                        {
                                            const auto& l = processor->chain.loopers[0];
                                            EXPECT_TRUE (l.looping);
                                            EXPECT_EQ (l.base, c.base);
                                            EXPECT_EQ (l.replayFrom, c.replayFrom);
                                            EXPECT_EQ (l.replayUntil, kForever);
                                            EXPECT_EQ (l.segment, c.segment);
                                            EXPECT_FLOAT_EQ (l.gainTarget, c.gain);
                                            EXPECT_EQ (processor->readouts.loopStep[0].load(), c.startStep);
                                            EXPECT_FLOAT_EQ (processor->readouts.loopBeats[0].load(),
                                                             (float) c.segment / kBeat);
                                        } },
                                      knob (c.off, 0.0f) };
        const auto take = perform (actions, end);
        const int off = (int) std::llround (c.off * kBeat);
        const int released = (int) std::llround (c.released * kBeat);

        expectSame (take, reference, 0, c.replayFrom);
        expectRepeats (take, reference, c.replayFrom, off, c.base, c.segment, c.gain);
        // Turned off, the knob's division is half a bar until the boundary: the same capture, at full level.
        expectRepeats (take, reference, off + 240, released, c.base, c.segment, 1.0f);
        // Live again from the boundary; only the track filters' memory of the silenced voices differs.
        expectSame (take, reference, released, released + 4000, 1.0e-3f);

        EXPECT_FALSE (processor->chain.loopers[0].looping);
        EXPECT_EQ (processor->chain.loopers[0].replayUntil, released);
        EXPECT_EQ (processor->readouts.loopStep[0].load(), -1);
        // Every step from the capture's end up to the release was swallowed, not played.
        const int swallowed = (int) (std::llround (4.0 * c.released) - std::ceil (4.0 * c.replayFrom / kBeat));
        EXPECT_EQ (hits, referenceHits - swallowed);
    }
}

TEST_F (Looper, ARepeatLockPlaysItsStepLiveThenRepeatsIt)
{
    // 1/64 on step 8 with the knob off: a sixteenth of a beat live, three repeats at 0.707, then the
    // next step as usual. The step's later ratchet hits fall after the capture and are swallowed.
    processor->pattern.ratchets[0][8].store (3);
    const std::vector<Action> lock { { 1.9, [this] { processor->pattern.plRep[0][8].store (kSixtyFourth); } } };
    const auto reference = perform (lock, 3.0, false);
    const int referenceHits = hits;
    const auto take = perform (lock, 3.0);

    const int step = 2 * kBeat;
    expectSame (take, reference, 0, step + 1500);
    expectRepeats (take, reference, step + 1500, step + kSixteenth, step, 1500, 0.70710678f);
    // The next step plays as usual (the reference's last ratchet hit rings into it until 56,000).
    expectSame (take, reference, step + 8000, step + kSixteenth + 4000, 1.0e-3f);
    EXPECT_EQ (hits, referenceHits - 2);
    EXPECT_EQ (processor->chain.loopers[0].replayUntil, step + kSixteenth);
    EXPECT_FLOAT_EQ (processor->chain.loopers[0].lockValue, -1.0f);
}

TEST_F (Looper, RepeatLocksCountOnSkippedPassesButNotWithLocksOff)
{
    struct Case
    {
        const char* name;
        bool stepOn;
        juce::uint32 cycle;
        bool engages;
    };
    const Case cases[] = {
        { "a step that plays", true, 0, true },
        { "a step that is off", false, 0, true },
        { "a pass that skips the step", true, 0x0202, true },
        { "a pass with locks off", true, 0x1202, false },
        { "the pass the lock plays on", true, 0x1201, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->pattern.activeMask[0].store (c.stepOn ? 0xffffffffu : ~(1u << 8));
        processor->pattern.cycleFlags[0][8].store (c.cycle);
        processor->pattern.plRep[0][8].store (kQuarter);
        bool engaged = false;
        perform ({ { 2.1, [&] { engaged = processor->chain.loopers[0].looping; } } }, 2.1);
        EXPECT_EQ (engaged, c.engages);
        if (c.engages)
        {
            EXPECT_EQ (processor->readouts.loopStep[0].load(), 8);
            EXPECT_EQ (processor->chain.loopers[0].base, 2 * kBeat) << "a lock captures from its own step";
        }
    }
}

TEST_F (Looper, OnlySliceTracksWithASampleSoundLoop)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "slice mode off", [this] { setParam ("sliceMode0", 0.0f); } },
        { "an FM sound",
          [this]
          {
              auto fm = sound (4000);
              fm->hasFM = true;
              fm->fm.valid = true;
              installSound (*processor, 0, fm);
          } },
        { "no sound", [this] { installSound (*processor, 0, nullptr); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParam ("sliceMode0", 1.0f);
        installSound (*processor, 0, sound (4000));

        // Not engaged while the track cannot loop.
        c.change();
        perform ({ knob (0.5, kQuarter), { 1.2, [this] { EXPECT_FALSE (processor->chain.loopers[0].looping); } } },
                 1.2);

        // Engaged, then ended at the next boundary once the track cannot loop any more.
        setParam ("sliceMode0", 1.0f);
        installSound (*processor, 0, sound (4000));
        perform ({ knob (0.5, kQuarter),
                   { 1.6, c.change },
                   { 1.7, [this] { EXPECT_TRUE (processor->chain.loopers[0].looping) << "no boundary yet"; } } },
                 1.8);
        EXPECT_FALSE (processor->chain.loopers[0].looping);
        EXPECT_EQ (processor->chain.loopers[0].replayUntil, (juce::int64) (1.75 * kBeat));
        EXPECT_EQ (processor->readouts.loopStep[0].load(), -1);
        setParam ("repeat0", 0.0f);
    }
}

TEST_F (Looper, LiveVoicesGiveWayWhereTheCaptureEnds)
{
    // A long sound rings across the capture's end; a late step starts just before it in the same block.
    installSound (*processor, 0, sound (3 * kBeat));
    processor->pattern.activeMask[0].store (0x9u);
    processor->pattern.plTime[0][3].store (115.0f); // step 3 at 0.98 beat, 480 samples before the capture ends
    rig->blockSize = 2048;
    const auto activeVoices = [this]
    {
        int n = 0;
        for (const auto& v : processor->voicePool.voices[0])
            n += v.active ? 1 : 0;
        return n;
    };
    int ringing = 0, afterCut = 0;
    const auto countAt = [&] (int& count) { return Action { 1.0 + 600.0 / kBeat, [&] { count = activeVoices(); } }; };
    perform ({ knob (0.1, 0.0f), countAt (ringing) }, 1.1);
    perform ({ knob (0.1, kQuarter), countAt (afterCut) }, 1.1);
    EXPECT_EQ (ringing, 2) << "without the looper both voices ring on";
    EXPECT_EQ (afterCut, 0) << "every voice faded out over 240 samples from the capture's end";
}

TEST_F (Looper, StoppingTheTransportReturnsTheTrackToLiveOutput)
{
    // A capture of silence: while it replays the track is silent whatever its voices do.
    processor->pattern.activeMask[0].store (0);
    perform ({ knob (0.2, kQuarter) }, 1.5);
    ASSERT_TRUE (processor->chain.loopers[0].looping);
    ASSERT_GE (processor->chain.historyPos, processor->chain.loopers[0].replayFrom);

    rig->transport.playing = false;
    processor->mailboxes.padHitTrack.store (0);
    const auto out = rig->render (2048);
    EXPECT_FALSE (processor->chain.loopers[0].looping);
    EXPECT_EQ (processor->chain.loopers[0].replayFrom, -1);
    EXPECT_EQ (processor->readouts.loopStep[0].load(), -1);
    EXPECT_GT (out.getMagnitude (0, 0, 2048), 0.01f) << "the pad hit is heard, not the silent capture";
}

TEST_F (Looper, PreparingAgainLeavesEveryTrackIdle)
{
    perform ({ knob (0.2, kQuarter) }, 1.5);
    ASSERT_TRUE (processor->chain.loopers[0].looping);
    rig->prepare (44100.0, 512);
    EXPECT_FALSE (processor->chain.loopers[0].looping);
    EXPECT_EQ (processor->chain.loopers[0].replayFrom, -1);
    EXPECT_EQ (processor->readouts.loopStep[0].load(), -1);
    EXPECT_EQ (processor->chain.historyBuffers[0].getNumSamples(), 4 * 44100);
}
