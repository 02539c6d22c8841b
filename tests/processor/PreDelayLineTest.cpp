#include <gtest/gtest.h>
#include <cmath>
#include "processor/PreDelayLine.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
constexpr int kLength = 400;
constexpr int kRamp = 50;
constexpr int kRun = 64;

// Feeds left/right through a fresh line at a steady delay (or gliding to it from glideFrom), in
// calls of `run` samples.
std::vector<float> delayed (const std::vector<float>& left, const std::vector<float>& right, float samples, int run,
                            float glideFrom = -1.0f)
{
    PreDelayLine line;
    line.prepare (kLength, kRamp);
    if (glideFrom >= 0.0f)
    {
        line.glideTo (glideFrom);
        line.jumpToTarget();
    }
    line.glideTo (samples);
    if (glideFrom < 0.0f)
        line.jumpToTarget();
    const int n = (int) left.size();
    std::vector<float> out ((size_t) (2 * n));
    for (int start = 0; start < n; start += run)
    {
        const int count = std::min (run, n - start);
        line.process (left.data() + start, right.data() + start, out.data() + start, out.data() + n + start, count);
    }
    return out;
}
} // namespace

// Runs of samples take shortcuts while the delay holds still; one sample per call is the plain
// write-then-read order. Infinities and a negative zero in the input make any read of a slot at the
// wrong moment show, even at weight 0.
TEST (PreDelayLine, RunsGiveTheSamplesOfOneSampleAtATime)
{
    std::vector<float> left = noise (3 * kLength, 0.8f, 3), right = noise (3 * kLength, 0.3f, 4);
    left[100] = INFINITY;
    right[517] = -INFINITY;
    left[260] = -0.0f;
    right[261] = -0.0f;
    const float delays[] = {
        0.0f, 0.4f, 1.0f, 1.0002f, 2.0f, 2.5f, 37.25f, 64.0f, kLength - kRun - 3.5f, kLength - 66.0f, kLength - 2.0f
    };
    for (const float q : delays)
        EXPECT_TRUE (sameBits (delayed (left, right, q, kRun), delayed (left, right, q, 1))) << q;
    // A glide, long and short, ends in a steady delay part-way through.
    EXPECT_TRUE (sameBits (delayed (left, right, 30.0f, kRun, 3.0f), delayed (left, right, 30.0f, 1, 3.0f)));
    EXPECT_TRUE (sameBits (delayed (left, right, 0.0f, 37, 9.0f), delayed (left, right, 0.0f, 1, 9.0f)));
}

TEST (PreDelayLine, WholeSampleDelaysGiveTheInputThatManySamplesLater)
{
    const std::vector<float> left = noise (2 * kLength, 0.8f, 5), right = noise (2 * kLength, 0.6f, 6);
    const int n = (int) left.size();
    for (const int q : { 0, 1, 2, 13, 300 })
    {
        const std::vector<float> out = delayed (left, right, (float) q, kRun);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (out[(size_t) i], i >= q ? left[(size_t) (i - q)] : 0.0f) << q << " " << i;
            ASSERT_EQ (out[(size_t) (n + i)], i >= q ? right[(size_t) (i - q)] : 0.0f) << q << " " << i;
        }
    }
}

TEST (PreDelayLine, HalfSampleDelayAveragesNeighbours)
{
    const std::vector<float> left = noise (300, 0.8f, 7), right = noise (300, 0.6f, 8);
    const std::vector<float> out = delayed (left, right, 10.5f, kRun);
    for (int i = 11; i < 300; ++i)
        ASSERT_NEAR (out[(size_t) i], 0.5f * (left[(size_t) (i - 11)] + left[(size_t) (i - 10)]), 1.0e-6f) << i;
}
