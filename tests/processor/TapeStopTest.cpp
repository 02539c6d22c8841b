/*
 * Checks when the tape stop engages, what it plays and when it lets go, by rendering the engine up
 * to chosen beats and reading its state there. Switches are thrown between two renders, so they
 * reach the engine from that beat on, and the tests then look for the change at a later step
 * boundary, of which there are four to a beat. Voices, looper state and readouts are read directly
 * instead of judging the audio.
 */
#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
using kelvotest::kBeat;

// Track 0 in slice mode with a step on every beat (steps 0, 4, 8 ...) and nothing between them.
class TapeStop : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({ 0 });
        // Bit n stands for step n: each hex digit 1 sets the first of four steps, so steps 0, 4, 8
        // up to 28 play.
        processor->pattern.activeMask[0].store (0x11111111u);
        setParam ("sliceMode0", 1.0f);
        installSound (*processor, 0, sound (4000));
    }

    static SampleBuffer::Ptr sound (int length)
    {
        return makeSound (length, [] (int i) { return 0.5f * (float) std::sin (i * 0.05); });
    }

    // Plays from song position 0, stopping at each beat of `stops` to call `at` with that beat.
    void play (std::initializer_list<double> stops, const std::function<void (double)>& at)
    {
        // Each call starts afresh at position 0, but parameters and pattern keep what earlier
        // calls left in them.
        rig->prepare (48000.0, 512);
        rig->transport = {};
        juce::int64 done = 0;
        for (const double beat : stops)
        {
            // The length is the rounded target less what is already rendered, so rounding errors
            // do not add up: stops 0.3 and 0.99 at 24,000 samples a beat render 7,200 and then
            // 16,560. Stops must ascend, or the length turns negative.
            const auto n = (int) (std::llround (beat * kBeat) - done);
            rig->render (n);
            done += n;
            at (beat);
        }
    }

    // The pointers lead into the live pool, so what they show is only good until the next render.
    std::vector<const KelvoProcessor::VoiceState*> activeVoices()
    {
        std::vector<const KelvoProcessor::VoiceState*> out;
        for (const auto& v : processor->voicePool.voices[0])
            if (v.active)
                out.push_back (&v);
        return out;
    }

    // This is the engine's own state, not the parameter, which is how the tests see the wait
    // between a switch and its boundary.
    bool tapeOn() const { return processor->chain.loopers[0].tapeOn; }
};
} // namespace

TEST_F (TapeStop, RestartsTheNextStepThatPlaysWithATailOfThreeAndAHalfTimesItsRest)
{
    // Switched on at beat 0.3: the boundaries at 0.5 and 0.75 hold no step, the one at 1.0 does.
    struct Case
    {
        int length;
        float pitch;
        // Expected tail in output samples at 48 kHz.
        int tail;
        // True where the 0.8 s limit cuts the tail: 3.5 x 12,000 would be 42,000 samples, but 0.8
        // s is 38,400.
        bool capped;
    };
    const Case cases[] = {
        { 4000, 0.0f, 14000, false }, // 3.5 x 4,000 samples
        { 4000, 12.0f, 7000, false }, // twice as fast: half the time left
        { 500, 0.0f, 2400, false },   // at least 50 ms
        { 12000, 0.0f, 38400, true }, // at most 0.8 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + juce::String (c.length) + ", pitch " + juce::String (c.pitch));
        installSound (*processor, 0, sound (c.length));
        setParam ("pitch0", c.pitch);
        // The case before left the tape stop on; it has to be off again for the switch at beat 0.3
        // to mean anything.
        setParam ("tapeStop0", 0.0f);
        // The count runs on from case to case, so only its growth is checked.
        const int hitsBefore = processor->readouts.triggerCount[0].load();
        // The last two stops lie two samples either side of the tail's end: a tail of 14,000 from
        // beat 1 is looked at 13,998 and 14,002 samples after it.
        const double switchOn = 0.3, beforeBoundary = 0.99, inTail = 1.0 + 400.0 / kBeat,
                     tailEnding = 1.0 + (c.tail - 2.0) / kBeat, tailOver = 1.0 + (c.tail + 2.0) / kBeat;
        play ({ switchOn, beforeBoundary, inTail, tailEnding, tailOver },
              [&] (double beat)
              {
                  const auto voices = activeVoices();
                  // Comparing doubles with == holds here because play hands back the very values
                  // it was given.
                  if (beat == switchOn)
                      setParam ("tapeStop0", 1.0f);
                  else if (beat == beforeBoundary)
                      EXPECT_FALSE (tapeOn()) << "no step at 0.5 or 0.75";
                  else if (beat == inTail)
                  {
                      EXPECT_TRUE (tapeOn());
                      // Step 4 is the one at beat 1, where the tape restarted.
                      EXPECT_EQ (processor->readouts.loopStep[0].load(), 4);
                      EXPECT_EQ (processor->readouts.loopBeats[0].load(), -1.0f);
                      // Must stop here on failure, since the next line takes the first voice.
                      ASSERT_EQ (voices.size(), 1u) << "the step at beat 0 was cut by the restart";
                      const auto& v = *voices[0];
                      EXPECT_EQ (v.tapeLen, c.tail);
                      // The restart fell exactly on the beat, so the count equals the 400 samples
                      // rendered since.
                      EXPECT_EQ (v.tapeCount, 400);
                      EXPECT_EQ (v.tapeCurve, 2.5f);
                      EXPECT_EQ (v.hold, -1);
                      EXPECT_EQ (v.decaySpan, 0.0);
                  }
                  else if (beat == tailEnding)
                  {
                      // A tail that is not cut short reaches the sound's end about when it ends.
                      if (c.capped)
                          EXPECT_EQ (voices.size(), 1u) << "the tail still plays";
                  }
                  else
                  {
                      EXPECT_TRUE (voices.empty()) << "the tail is over";
                      // The end of the tail does not release the tape; only switching it off does,
                      // at a boundary.
                      EXPECT_TRUE (tapeOn());
                  }
              });
        // The tape's restart at beat 1 starts a voice but adds nothing to the trigger count.
        EXPECT_EQ (processor->readouts.triggerCount[0].load() - hitsBefore, 1) << "only beat 0 counts as a hit";
    }
}

TEST_F (TapeStop, NothingSoundsUntilItIsSwitchedOffAtALaterBoundary)
{
    // Rendering goes through the census so that it can list the voices that started.
    kelvotest::VoiceCensus census (*processor);
    rig->transport = {};
    census.render (*rig, (int) (0.3 * kBeat));
    setParam ("tapeStop0", 1.0f);
    census.render (*rig, (int) (1.8 * kBeat)); // to beat 2.1
    EXPECT_TRUE (tapeOn());
    // Switched off at 2.1, the tape holds until the boundary at 2.25. No step plays there, so the
    // next sound is the one at beat 3.
    setParam ("tapeStop0", 0.0f);
    census.render (*rig, (int) (0.1 * kBeat)); // to beat 2.2: no boundary yet
    EXPECT_TRUE (tapeOn());
    census.render (*rig, (int) (1.3 * kBeat)); // to beat 3.5
    EXPECT_FALSE (tapeOn());
    EXPECT_EQ (processor->readouts.loopStep[0].load(), -1);

    std::vector<juce::int64> starts;
    for (const auto& v : census.ofTrack (0))
        starts.push_back (v.start);
    // Beat 0, the tape's restart at beat 1 (told from how far it read, which its slowing blurs),
    // nothing at beat 2, and beat 3 once it is off again.
    ASSERT_EQ (starts.size(), 3u);
    EXPECT_EQ (starts[0], 0);
    EXPECT_NEAR ((double) starts[1], kBeat, 8.0);
    EXPECT_EQ (starts[2], 3 * kBeat);
    // The hits at beats 0 and 3; the restart is the third start but not a hit.
    EXPECT_EQ (processor->readouts.triggerCount[0].load(), 2);
}

TEST_F (TapeStop, ALockEngagesOnlyOnAStepThatPlaysWithItsLocks)
{
    struct Case
    {
        const char* name;
        int step;
        juce::uint32 mask;
        juce::uint32 cycle;
        // Whether the tape should be on just after the step's boundary.
        bool engages;
    };
    const Case cases[] = {
        { "a step that plays", 4, 0x11111111u, 0, true },
        { "a step that is off", 2, 0x11111111u, 0, false },
        { "a pass that skips the step", 4, 0x11111111u, 0x0202, false },
        { "a pass with locks off", 4, 0x11111111u, 0x1202, false },
        { "the pass the lock plays on", 4, 0x11111111u, 0x1201, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->pattern.activeMask[0].store (c.mask);
        processor->pattern.cycleFlags[0][c.step].store (c.cycle);
        // The tapeStop0 parameter is left alone in this test, so only this lock can engage the
        // tape.
        processor->pattern.plTape[0][c.step].store (1.0f);
        const double boundary = c.step / 4.0;
        // Steps are a quarter beat apart, so the first stop lies inside the locked step and the
        // second inside the next: for step 4, 1.1 and 1.3 around the boundary at 1.25.
        play ({ boundary + 0.1, boundary + 0.3 },
              [&] (double beat)
              {
                  if (beat < boundary + 0.2)
                      EXPECT_EQ (tapeOn(), c.engages);
                  else
                      EXPECT_FALSE (tapeOn()) << "the next step has no lock: released at its boundary";
              });
        // NAN takes the lock away, so that it does not reach into the next case.
        processor->pattern.plTape[0][c.step].store (NAN);
        processor->pattern.cycleFlags[0][c.step].store (0);
    }
}

TEST_F (TapeStop, EngagingEndsARunningReplayAtItsBoundary)
{
    // A sixteenth captured from 0.5 replays from 0.75; the tape stop then engages at beat 1.
    play ({ 0.3, 0.8, 1.1 },
          [&] (double beat)
          {
              if (beat == 0.3)
                  setParam ("repeat0", 0.15f);
              else if (beat == 0.8)
              {
                  // 0.75 of a beat of 24,000 samples.
                  EXPECT_EQ (processor->chain.loopers[0].replayFrom, 18000);
                  // The largest value leaves the replay without an end until something sets one.
                  EXPECT_EQ (processor->chain.loopers[0].replayUntil, std::numeric_limits<juce::int64>::max());
                  setParam ("tapeStop0", 1.0f);
              }
              else
              {
                  EXPECT_TRUE (tapeOn());
                  // The open end has become the boundary at beat 1, not 0.8 where the switch was
                  // thrown.
                  EXPECT_EQ (processor->chain.loopers[0].replayUntil, kBeat);
                  EXPECT_EQ (processor->readouts.loopStep[0].load(), 4) << "the tape's step is shown over the looper's";
              }
          });
}
