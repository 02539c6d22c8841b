#include <gtest/gtest.h>
#include <vector>
#include "processor/LooperHistory.h"
#include "support/Signals.h"

namespace
{
using kelvotest::kTestRate;
constexpr int kHistory = 4000; // a short history keeps the wrap of its positions in reach

// A history and one block of a track, with a value at every place that no other place shares.
class LooperHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        history.setSize (2, kHistory);
        for (int i = 0; i < kHistory; ++i)
        {
            history.setSample (0, i, historyValue (0, i));
            history.setSample (1, i, historyValue (1, i));
        }
    }

    static float historyValue (int channel, int index)
    {
        return (float) (channel == 0 ? 1 : -1) * (1.0f + (float) index / kHistory);
    }
    static float liveValue (int channel, int i) { return (float) (channel == 0 ? 10 : -10) - 0.001f * (float) i; }

    // Runs one block of n live samples starting at history position pos.
    void run (juce::int64 pos, int n)
    {
        left.resize ((size_t) n);
        right.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = liveValue (0, i);
            right[(size_t) i] = liveValue (1, i);
        }
        looperHistory::process (state, history, pos, kTestRate, left.data(), right.data(), n);
    }

    // The history's sample at position q.
    float at (int channel, juce::int64 q) const
    {
        return history.getSample (channel, (int) (((q % kHistory) + kHistory) % kHistory));
    }

    // A replay armed at positions relative to the block's start.
    void arm (juce::int64 base, juce::int64 from, juce::int64 until, int segment, float gain = 1.0f)
    {
        state.base = base;
        state.replayFrom = from;
        state.replayUntil = until;
        state.segment = segment;
        state.captureLength = segment;
        state.gain = state.gainTarget = gain;
    }

    juce::AudioBuffer<float> history;
    LooperState state;
    std::vector<float> left, right;
};
} // namespace

TEST_F (LooperHistory, IdleTracksWriteEveryBlockAcrossTheWrap)
{
    state.gainTarget = 0.7f;
    state.gain = 0.2f;
    const juce::int64 pos = 3 * kHistory + kHistory - 100; // the block runs over the history's end
    run (pos, 300);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (left[(size_t) i], liveValue (0, i)) << "the track plays live";
        ASSERT_EQ (at (0, pos + i), liveValue (0, i)) << i;
        ASSERT_EQ (at (1, pos + i), liveValue (1, i)) << i;
    }
    EXPECT_EQ (at (0, pos + 300), historyValue (0, 200)) << "nothing beyond the block";
    EXPECT_EQ (state.gain, 0.7f) << "while recording the gain sits at its target";
}

TEST_F (LooperHistory, ReplayRepeatsTheCaptureAndWritesNothing)
{
    // A capture of 1,000 samples from position 10,500 on; the replay begins 300 samples into the block.
    const juce::int64 pos = 11200;
    arm (10500, pos + 300, std::numeric_limits<juce::int64>::max(), 1000);
    const auto before = history;
    run (pos, 2500);

    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (left[(size_t) i], liveValue (0, i)) << "live until the replay starts";
        ASSERT_EQ (at (0, pos + i), liveValue (0, i)) << "and recorded";
    }
    const int fade = 64;
    for (int i = 300; i < 2500; ++i)
    {
        const juce::int64 q = pos + i;
        const juce::int64 phase = (q - 10500) % 1000;
        if (phase >= 1000 - fade)
            continue;
        ASSERT_EQ (left[(size_t) i], at (0, 10500 + phase)) << i;
        ASSERT_EQ (right[(size_t) i], at (1, 10500 + phase)) << i;
    }
    for (int i = 300; i < 2500; ++i)
        ASSERT_EQ (history.getSample (0, (int) ((pos + i) % kHistory)),
                   before.getSample (0, (int) ((pos + i) % kHistory)))
            << "a replay records nothing";
}

TEST_F (LooperHistory, TheWrapFadesIntoTheAudioBeforeTheCapture)
{
    // The fade is a quarter of the segment, at most 64 samples, and none below 4 samples.
    struct Case
    {
        int segment;
        int fade;
    };
    for (const auto& c : { Case { 1500, 64 }, Case { 256, 64 }, Case { 255, 63 }, Case { 100, 25 }, Case { 8, 2 },
                           Case { 4, 1 }, Case { 3, 0 }, Case { 1, 0 } })
    {
        SCOPED_TRACE ("segment " + juce::String (c.segment));
        SetUp();
        const juce::int64 base = 20000;
        arm (base, base + c.segment, std::numeric_limits<juce::int64>::max(), c.segment);
        run (base + c.segment, 3 * c.segment);

        int blended = 0;
        for (int i = 0; i < 3 * c.segment; ++i)
        {
            const int phase = i % c.segment;
            if (left[(size_t) i] != at (0, base + phase))
                ++blended;
        }
        EXPECT_EQ (blended, 3 * c.fade) << "samples per pass that differ from the plain capture";

        // The pass ends on the sample that led into the capture, so it runs on into the start seamlessly.
        const float last = left[(size_t) c.segment - 1];
        EXPECT_EQ (last, c.fade > 0 ? at (0, base - 1) : at (0, base + c.segment - 1));
        EXPECT_EQ (left[(size_t) c.segment], at (0, base));
        if (c.fade > 1)
        {
            // Halfway through the fade, each side counts by its share.
            const int phase = c.segment - c.fade + c.fade / 2 - 1;
            const float x = (float) (c.fade / 2) / (float) c.fade;
            EXPECT_FLOAT_EQ (left[(size_t) phase],
                             (1.0f - x) * at (0, base + phase) + x * at (0, base - (c.segment - phase)));
        }
    }
}

TEST_F (LooperHistory, ReplayGainGlidesToANewDivisionWithinFiveMilliseconds)
{
    arm (20000, 21000, std::numeric_limits<juce::int64>::max(), 1000, 1.0f);
    state.gainTarget = 0.6f;
    run (21000, 400);
    const float step = 1.0f / 240.0f; // 5 ms at 48 kHz
    for (int i : { 0, 10, 50, 95 })
        EXPECT_NEAR (left[(size_t) i] / at (0, 20000 + i), 1.0f - step * (float) (i + 1), 1.0e-5f) << i;
    for (int i : { 96, 200, 399 })
        EXPECT_FLOAT_EQ (left[(size_t) i] / at (0, 20000 + i), 0.6f) << i;
    EXPECT_EQ (state.gain, 0.6f);
}

TEST_F (LooperHistory, AReplayEndsAtItsEndAndRecordingResumes)
{
    const juce::int64 pos = 50000;
    arm (pos - 2000, pos - 1000, pos + 200, 1000, 0.8f);
    run (pos, 500);
    for (int i = 0; i < 200; ++i)
        ASSERT_FLOAT_EQ (left[(size_t) i], 0.8f * at (0, pos - 2000 + i)) << i;
    for (int i = 200; i < 500; ++i)
    {
        ASSERT_EQ (left[(size_t) i], liveValue (0, i)) << i;
        ASSERT_EQ (at (0, pos + i), liveValue (0, i)) << i;
    }
}

TEST_F (LooperHistory, NoSegmentOrNoHistoryMeansNoReplay)
{
    arm (100, 100, std::numeric_limits<juce::int64>::max(), 0);
    run (200, 50);
    EXPECT_EQ (left[10], liveValue (0, 10));
    EXPECT_EQ (at (0, 210), liveValue (0, 10)) << "with no segment the track records";

    history.setSize (2, 0);
    arm (100, 100, std::numeric_limits<juce::int64>::max(), 10);
    run (200, 50);
    EXPECT_EQ (left[10], liveValue (0, 10));
}
