/*
 * Checks the arithmetic that sizes a loop before anything is rendered. Pattern lengths and cycle
 * counts give the steps, tempo and sample rate turn them into samples, and the longest ringing
 * tail decides how many extra loops are played ahead of the one that is kept. The tests set the
 * processor's pattern and effect values directly, then compare the steps, tail or plan with
 * numbers worked out by hand. Only the last test asks for a render, to see an oversized loop
 * refused.
 */
#include "support/EngineRig.h"

namespace
{
// A cycle word: plays on the cycles in `bits`, out of `count`.
juce::uint32 cycleWord (int count, juce::uint32 bits = 1u) { return ((juce::uint32) count << 8) | bits; }

class LoopLength : public kelvotest::EngineTest
{
protected:
    // Cycle words multiply a loop's length, so they are cleared on all tracks before a test sets
    // its own.
    void SetUp() override
    {
        EngineTest::SetUp();
        for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
            for (auto& word : processor->pattern.cycleFlags[t])
                word.store (0);
    }

    void setDelay (int track, bool sync, float beats, float timeMs, float feedback)
    {
        auto& fx = processor->effects.delayFx[track];
        // A synced delay takes its time from the beats and a free one from the milliseconds; the
        // other value is ignored.
        fx.sync.store (sync), fx.beats.store (beats), fx.timeMs.store (timeMs), fx.feedback.store (feedback);
    }

    double tail (std::initializer_list<int> tracks, bool withMaster = false)
    {
        return processor->tailSeconds (juce::Array<int> (tracks), withMaster, 120.0);
    }
};
} // namespace

TEST_F (LoopLength, StepsHoldWholePatternsAndCycleSequences)
{
    struct Case
    {
        const char* name;
        int length;
        std::vector<std::pair<int, juce::uint32>> words; // step, cycle word
        int expected;
    };
    // The loop is the pattern length times the least common multiple of the counts. Counts 3 and 4
    // give 12 passes of 16 steps, 192. Counts 7 and 8 would give 56 passes of 12, 672 steps; the
    // limit of 512 holds 42 whole passes, 504. Counts 6 and 4 share a factor, so 12 passes of 4
    // steps are enough.
    const Case cases[] = {
        { "no cycle rules", 16, {}, 16 },
        { "a count of 3", 16, { { 2, cycleWord (3) } }, 48 },
        { "counts 3 and 4", 16, { { 2, cycleWord (3) }, { 5, cycleWord (4) } }, 192 },
        { "counts 7 and 8 are capped to whole patterns", 12, { { 0, cycleWord (7) }, { 1, cycleWord (8) } }, 504 },
        { "counts 0 and 1 change nothing", 16, { { 0, cycleWord (0, 0xff) }, { 1, cycleWord (1) } }, 16 },
        { "a count field of 9 to 15 is 8", 8, { { 0, cycleWord (15) } }, 64 },
        { "a word beyond the pattern length still counts", 8, { { 20, cycleWord (3) } }, 24 },
        { "a count of 6 with 4: their common multiple", 4, { { 0, cycleWord (6) }, { 1, cycleWord (4) } }, 48 },
    };
    for (const auto& c : cases)
    {
        // Words left by the previous case would still count, even those beyond this case's pattern
        // length.
        for (auto& word : processor->pattern.cycleFlags[0])
            word.store (0);
        processor->pattern.patternLengths[0].store (c.length);
        processor->pattern.activeMask[0].store (1u); // the words of steps that are off count too
        for (const auto& [step, word] : c.words)
            processor->pattern.cycleFlags[0][step].store (word);
        EXPECT_EQ (processor->loopSteps ({ 0 }), c.expected) << c.name;
    }
}

TEST_F (LoopLength, AMixLoopIsItsLongestTrack)
{
    processor->pattern.patternLengths[0].store (16);
    processor->pattern.patternLengths[1].store (12);
    // The longest track wins, not the common multiple of 48: the 12-step track is cut 4 steps into
    // its second pass.
    EXPECT_EQ (processor->loopSteps ({ 0, 1 }), 16);
    // An empty list gives one step rather than zero, so a loop is never without length.
    EXPECT_EQ (processor->loopSteps ({}), 1);

    const auto plan = processor->planLoop ({ 0, 1 }, false, 120.0, 48000.0);
    // A beat at 120 BPM is 24,000 samples at 48 kHz, and a step is a quarter of it.
    EXPECT_DOUBLE_EQ (plan.samplesPerStep, 6000.0);
    EXPECT_EQ (plan.loopSamples, 96000);
}

TEST_F (LoopLength, TailsRingAsLongAsSamplesDelaysAndReverbs)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        double expected;
    };
    const auto sample = [this] (double seconds) {
        kelvotest::installSound (*processor, 0,
                                 kelvotest::makeSound ((int) (seconds * 48000), [] (int) { return 0.1f; }));
    };
    // A sample counts for four times its length, up to 30 s: 1 s gives 4 s, while 8 s would give
    // 32 and is held to 30.
    const Case cases[] = {
        { "nothing rings", [] {}, 0.0 },
        { "a 1 s sample", [&] { sample (1.0); }, 4.0 },
        { "a long sample", [&] { sample (8.0); }, 30.0 },
        { "synced delay at feedback 0.5",
          [&]
          {
              setParam ("delay0", 0.3f);
              // 0.75 beats are 0.375 s at 120 BPM. At feedback 0.5 the echoes need about 10 more
              // passes to fall to a thousandth: 0.375 times 10.97 is about 4.112 s.
              setDelay (0, true, 0.75f, 0, 0.5f);
          },
          4.1124 },
        { "free delay without feedback",
          [&]
          {
              setParam ("delay0", 0.3f);
              setDelay (0, false, 0.75f, 250.0f, 0.0f);
          },
          0.25 },
        { "near-endless feedback",
          [&]
          {
              setParam ("delay0", 0.3f);
              // Each pass loses almost nothing here, so the computed tail would run far beyond the
              // one-minute limit.
              setDelay (0, true, 0.75f, 0, 0.9999f);
          },
          60.0 },
        { "a delay lock alone",
          [&]
          {
              // The track's own send is at zero, but one step's lock opens it, and that is enough
              // for the delay to count.
              processor->pattern.plDly[0][7].store (0.2f);
              setDelay (0, false, 0, 100.0f, 0.0f);
          },
          0.1 },
        { "a delay whose send is off", [&] { setDelay (0, false, 0, 900.0f, 0.0f); }, 0.0 },
        { "the largest room",
          [&]
          {
              setParam ("reverb0", 0.3f);
              processor->effects.reverbFx[0].size.store (1.0f);
              // The largest room rings for 7 s, and the pre-delay adds its 0.02 s on top.
              processor->effects.reverbFx[0].preDelayMs.store (20.0f);
          },
          7.02 },
        { "a room below size 0",
          [&]
          {
              processor->pattern.plRvb[0][3].store (0.5f);
              // A size below the range is held to the smallest room, 0.1 s, instead of giving a
              // negative tail.
              processor->effects.reverbFx[0].size.store (-1.0f);
          },
          0.1 },
    };
    for (const auto& c : cases)
    {
        processor->effects.reverbFx[0].preDelayMs.store (0.0f);
        c.setUp();
        EXPECT_NEAR (tail ({ 0 }), c.expected, 0.001) << c.name;

        // Back to silence for the next case.
        setParam ("delay0", 0.0f);
        setParam ("reverb0", 0.0f);
        processor->pattern.plDly[0][7].store (NAN);
        processor->pattern.plRvb[0][3].store (NAN);
        kelvotest::installSound (*processor, 0, nullptr);
    }
}

TEST_F (LoopLength, MasterFeedbackAddsTwoSecondsToTheMixOnly)
{
    setParam ("masterFdbk", 0.3f);
    EXPECT_DOUBLE_EQ (tail ({ 0 }, false), 0.0);
    // The master's share is added only when the master chain is part of the render, so
    // single-track loops do not grow.
    EXPECT_DOUBLE_EQ (tail ({ 0 }, true), 2.0);
}

TEST_F (LoopLength, ThePreRollCoversTheTail)
{
    processor->pattern.patternLengths[0].store (32);
    auto plan = processor->planLoop ({ 0 }, false, 120.0, 48000.0);
    EXPECT_EQ (plan.loopSamples, 192000);
    EXPECT_EQ (plan.preRollLoops, 0) << "nothing rings: the span is one loop";
    EXPECT_EQ (plan.spanFrames, 192000);

    setParam ("reverb0", 0.3f);
    processor->effects.reverbFx[0].size.store (1.0f); // 7 s: two loops of 4 s before
    plan = processor->planLoop ({ 0 }, false, 120.0, 48000.0);
    // A 7 s tail needs two loops of 4 s in front, since one would cut it short. The span is those
    // two plus the loop that is kept, which starts where the pre-roll ends.
    EXPECT_EQ (plan.preRollLoops, 2);
    EXPECT_EQ (plan.spanFrames, 3 * 192000);
    EXPECT_EQ (plan.loopStart(), 2 * 192000);
}

TEST_F (LoopLength, TempoIsHeldToTheEnginesRangeAndHugeLoopsAreRefused)
{
    EXPECT_DOUBLE_EQ (processor->planLoop ({ 0 }, false, 5.0, 48000.0).bpm, 20.0);
    EXPECT_DOUBLE_EQ (processor->planLoop ({ 0 }, false, 5000.0, 48000.0).bpm, 999.0);
    // NAN fails every comparison, so limiting alone would not catch it; it falls back to 120.
    EXPECT_DOUBLE_EQ (processor->planLoop ({ 0 }, false, NAN, 48000.0).bpm, 120.0);

    // 512 steps at 20 BPM and 192 kHz, ringing a minute: gigabytes. Refused, nothing allocated.
    processor->pattern.patternLengths[0].store (16);
    processor->pattern.cycleFlags[0][0].store (cycleWord (8));
    processor->pattern.cycleFlags[0][1].store (cycleWord (7));
    setParam ("delay0", 0.5f);
    setDelay (0, true, 2.0f, 0, 0.99f);
    // The tempo is raised to 20 BPM, where a step is 144,000 samples at 192 kHz. 512 steps are
    // 73,728,000 frames, and the pre-roll at least doubles that.
    const auto plan = processor->planLoop ({ 0 }, true, 1.0, 192000.0);
    EXPECT_EQ (plan.loopSteps, 512 - 512 % 16);
    EXPECT_FALSE (plan.fits());
    // A refused loop is a buffer without channels, which callers can tell from a silent loop.
    EXPECT_EQ (processor->renderLoop ({ 0 }, true, 1.0, 192000.0).getNumChannels(), 0);
}
