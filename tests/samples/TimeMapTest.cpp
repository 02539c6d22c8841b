#include <gtest/gtest.h>
#include <cmath>
#include "samples/OnsetDetector.h"
#include "samples/TimeMap.h"
#include "support/TestSignals.h"

using namespace resynth;
using namespace kelvotest;

namespace
{
std::vector<double> ones (int length) { return std::vector<double> ((size_t) length, 1.0); }

double segmentDuration (const TimeMap& map, int a, int b) { return map.outPos[(size_t) b] - map.outPos[(size_t) a]; }

// A signal with hits at 0.1 s and 0.45 s over a steady tone, and its onsets.
struct HitsOverTone
{
    std::vector<float> x;
    std::vector<int> onsets;

    HitsOverTone()
    {
        x = sineWave (220.0, 48000, 0.2);
        addNoiseBurst (x, 4800, 0.9, 0.01, 0.05, 1);
        addNoiseBurst (x, 21600, 0.9, 0.01, 0.05, 2);
        onsets = detectOnsets (x.data(), (int) x.size(), kTestRate);
    }
};
} // namespace

TEST (TimeMap, UniformWeightsGiveAnEvenRate)
{
    struct Case
    {
        double stretch;
        int length;
        std::vector<int> onsets;
    };
    const Case cases[] = { { 1.0, 1000, {} },
                           { 2.0, 1000, {} },
                           { 2.0, 1000, { 0, 300, 301, 999 } },
                           { 0.5, 1001, { 500 } },
                           { 3.0, 777, { 100 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << ", length " << c.length);
        const auto map = buildTimeMap (ones (c.length), c.onsets, c.stretch, c.length);
        ASSERT_EQ (map.outPos.size(), (size_t) c.length + 1);
        for (int n = 0; n <= c.length; ++n)
            ASSERT_NEAR (map.outPos[(size_t) n], n * c.stretch, 1e-9);
        EXPECT_EQ (map.outLength(), (int) std::ceil (c.length * c.stretch - 1e-9));
        for (int o = 0; o <= map.outLength(); ++o)
            ASSERT_NEAR (map.inPos[(size_t) o], o / c.stretch, 1e-9);
    }
}

TEST (TimeMap, CutsAreTheOnsetsAfterTheStart)
{
    const auto map = buildTimeMap (ones (1000), { 0, 250, 600 }, 1.0, 1000);
    EXPECT_EQ (map.cuts, (std::vector<double> { 250.0, 600.0 }));
}

TEST (TimeMap, PositionsContinueStraightPastTheEnd)
{
    const auto map = buildTimeMap (ones (1000), {}, 2.0, 1000);
    EXPECT_DOUBLE_EQ (map.inputAt (500), 250.0);
    EXPECT_DOUBLE_EQ (map.inputAt (2000), 1000.0);
    EXPECT_DOUBLE_EQ (map.inputAt (2768), 1384.0);
    EXPECT_DOUBLE_EQ (map.inputAt (-5), 0.0);
}

TEST (TimeMap, SegmentsThatCannotReachTheirLengthTakeThePlainStretch)
{
    // Zero weights cannot change their duration: at stretch 1 the rate stays 1, otherwise the segment
    // misses its target by more than a sample and takes the plain stretch instead.
    std::vector<double> w (1000, 1.0);
    std::fill (w.begin() + 400, w.begin() + 600, 0.0);
    for (const double stretch : { 1.0, 2.0, 0.25 })
    {
        const auto map = buildTimeMap (w, { 400, 600 }, stretch, 1000);
        for (int n = 400; n < 600; ++n)
            ASSERT_NEAR (map.outPos[(size_t) n + 1] - map.outPos[(size_t) n], stretch, 1e-9) << "stretch " << stretch;
    }

    // A segment half held at rate 1 cannot shrink to a quarter and falls back to 0.25 throughout.
    std::fill (w.begin(), w.end(), 1.0);
    std::fill (w.begin() + 400, w.begin() + 500, 0.0);
    const auto map = buildTimeMap (w, { 400, 600 }, 0.25, 1000);
    for (int n = 400; n < 600; ++n)
        ASSERT_NEAR (map.outPos[(size_t) n + 1] - map.outPos[(size_t) n], 0.25, 1e-9);
    // The segments around it could reach their targets with the free samples.
    EXPECT_NEAR (segmentDuration (map, 0, 400), 100.0, 1.0);
}

TEST (TimeMap, ElasticStretchKeepsAttacksAtTheirRateAndSegmentsAtTheirLength)
{
    const HitsOverTone s;
    ASSERT_EQ (s.onsets.size(), 3u); // the tone's start and both hits
    const int length = (int) s.x.size();
    const auto weights = elasticWeights (s.x.data(), length, s.onsets, kTestRate);

    for (const double stretch : { 3.0, 0.5 })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch);
        const auto map = buildTimeMap (weights, s.onsets, stretch, length);
        std::vector<int> bounds (s.onsets.begin() + 1, s.onsets.end());
        bounds.insert (bounds.begin(), 0);
        bounds.push_back (length);
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            EXPECT_NEAR (segmentDuration (map, bounds[i], bounds[i + 1]), (bounds[i + 1] - bounds[i]) * stretch, 1.0);

        // From 1 ms before to 6 ms after each onset the weight is zero, so the rate is exactly 1.
        for (const int o : s.onsets)
            for (int n = std::max (o - 48, 0); n < o + 288; ++n)
                ASSERT_NEAR (map.outPos[(size_t) n + 1] - map.outPos[(size_t) n], 1.0, 1e-9) << "sample " << n;

        // Elsewhere the rate varies: the steady tone takes more of the change than the decaying hits.
        const double steady = segmentDuration (map, 40000, 40100) / 100.0;
        const double hit = segmentDuration (map, 22000, 22100) / 100.0;
        EXPECT_GT (std::abs (steady - 1.0), std::abs (hit - 1.0));
    }
}

TEST (ElasticWeights, HoldAroundOnsetsAndRecoverOverTenMilliseconds)
{
    const HitsOverTone s;
    const int length = (int) s.x.size();
    const auto free = elasticWeights (s.x.data(), length, {}, kTestRate);
    const auto held = elasticWeights (s.x.data(), length, s.onsets, kTestRate);
    for (const int o : s.onsets)
    {
        for (int n = std::max (o - 48, 0); n < o + 288; ++n)
            ASSERT_EQ (held[(size_t) n], 0.0);
        for (const int t : { 288, 400, 528, 767 })
            EXPECT_DOUBLE_EQ (held[(size_t) (o + t)], free[(size_t) (o + t)] * (t - 288) / 480.0) << "t " << t;
        EXPECT_EQ (held[(size_t) (o + 768)], free[(size_t) (o + 768)]);
        if (o >= 49)
            EXPECT_EQ (held[(size_t) (o - 49)], free[(size_t) (o - 49)]);
    }
}

TEST (ElasticWeights, SteadySoundIsFreeAndSilenceHalfFree)
{
    // A second of steady tone, then a second of silence.
    auto x = sineWave (440.0, 96000, 0.5);
    std::fill (x.begin() + 48000, x.end(), 0.0f);
    const auto w = elasticWeights (x.data(), (int) x.size(), {}, kTestRate);
    for (const int n : { 12000, 24000, 36000 })
        EXPECT_GT (w[(size_t) n], 0.95) << "tone at " << n;
    for (const int n : { 60000, 72000, 90000 })
        EXPECT_DOUBLE_EQ (w[(size_t) n], 0.5) << "silence at " << n;
    // The cut-off itself is a fast fall and a spectral change: barely elastic.
    EXPECT_LT (w[48000], 0.2);
}
