#include "synthesis/FeatureMeasure.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr int kAllKinds[] = { 0, 1, 2, 3, 4, 5 };
constexpr int kDrumKinds[] = { 1, 2, 3, 4, 5 };

juce::AudioBuffer<float> bufferOf (const std::vector<float>& left, const std::vector<float>& right = {})
{
    juce::AudioBuffer<float> buffer (right.empty() ? 1 : 2, static_cast<int> (left.size()));
    buffer.copyFrom (0, 0, left.data(), static_cast<int> (left.size()));
    if (! right.empty())
        buffer.copyFrom (1, 0, right.data(), static_cast<int> (right.size()));
    return buffer;
}

std::vector<float> withSilenceBefore (const std::vector<float>& x, int silence)
{
    std::vector<float> out (static_cast<size_t> (silence), 0.0f);
    out.insert (out.end(), x.begin(), x.end());
    return out;
}

// Noise hits that fall away quickly (2 ms time constant), starting every `spacingMs`.
std::vector<float> hits (int count, double spacingMs, int length = 24000)
{
    const auto noise = kelvotest::noise (length, 0.8f, 7);
    std::vector<float> x (static_cast<size_t> (length), 0.0f);
    for (int h = 0; h < count; ++h)
    {
        const int start = static_cast<int> (h * spacingMs * 48.0);
        for (int i = start; i < length; ++i)
            x[static_cast<size_t> (i)] += noise[static_cast<size_t> (i)] *
                                          static_cast<float> (std::exp (-(i - start) / 96.0));
    }
    return x;
}

// A kick-like sweep: a sine whose pitch falls from 500 Hz towards 55 Hz with a 15 ms time constant.
std::vector<float> fallingSweep (int length = 24000)
{
    std::vector<float> x (static_cast<size_t> (length));
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double hz = 55.0 + 445.0 * std::exp (-i / (0.015 * 48000.0));
        x[static_cast<size_t> (i)] = 0.8f * static_cast<float> (std::sin (phase));
        phase += kelvotest::kTwoPi * hz / 48000.0;
    }
    return x;
}

TEST (FeatureMeasure, BuffersShorterThanSixtyFourSamplesAreNotMeasured)
{
    for (int kind : kAllKinds)
    {
        EXPECT_TRUE (drum::measure (kind, bufferOf (kelvotest::noise (63))).empty()) << kind;
        EXPECT_EQ (drum::measure (kind, bufferOf (kelvotest::noise (64))).size(), kind == 0 ? 11u : 17u) << kind;
    }
    EXPECT_TRUE (drum::measure (0, juce::AudioBuffer<float>()).empty());
}

TEST (FeatureMeasure, SilenceIsUnmeasurableExceptForAKick)
{
    const std::vector<float> silence (5000, 0.0f);
    for (int kind : kDrumKinds)
        EXPECT_TRUE (drum::measure (kind, bufferOf (silence)).empty()) << kind;

    // Opposite channels cancel in the mono mix: that is silence too.
    const auto noise = kelvotest::noise (5000);
    auto inverted = noise;
    for (auto& x : inverted)
        x = -x;
    EXPECT_TRUE (drum::measure (1, bufferOf (noise, inverted)).empty());

    const std::vector<double> expected = { std::log (52.5), std::log (50.0), 0, -4, -4, -4, -4, 0, 0, 0, 0 };
    for (int length : { 64, 5000, 30000 })
    {
        const auto features = drum::measure (0, bufferOf (std::vector<float> (static_cast<size_t> (length), 0.0f)));
        ASSERT_EQ (features.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ (features[i], expected[i]) << "length " << length << " feature " << i;
    }
}

TEST (FeatureMeasure, ALastSampleAloneLeavesEveryLaterWindowEmpty)
{
    std::vector<float> x (3000, 0.0f);
    x.back() = 0.5f;
    const auto features = drum::measure (1, bufferOf (x));
    ASSERT_EQ (features.size(), 17u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (features[i], -4.0) << "level " << i; // the floor, never -Infinity
    // The Hann window is zero at the onset itself, so the spectrum holds nothing.
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ (features[i], 0.0) << "band " << i;
    EXPECT_DOUBLE_EQ (features[12], std::log (50.0));
    EXPECT_EQ (features[13], 0.0);
    EXPECT_DOUBLE_EQ (features[14], std::log (200.0));
    EXPECT_EQ (features[15], 0.0);
    EXPECT_EQ (features[16], 0.25);
}

TEST (FeatureMeasure, SilenceBeforeTheOnsetChangesNothing)
{
    const std::vector<std::pair<int, std::vector<float>>> cases = {
        { 0, fallingSweep() },
        { 1, hits (2, 15.0) },
        { 3, hits (1, 0.0, 6000) },
    };
    for (const auto& [kind, sound] : cases)
    {
        const auto direct = drum::measure (kind, bufferOf (sound));
        ASSERT_FALSE (direct.empty());
        EXPECT_EQ (drum::measure (kind, bufferOf (withSilenceBefore (sound, 1234))), direct) << kind;
    }
}

TEST (FeatureMeasure, TwoEqualChannelsMeasureLikeOne)
{
    const auto sound = hits (3, 12.0);
    for (int kind : { 0, 2 })
        EXPECT_EQ (drum::measure (kind, bufferOf (sound, sound)), drum::measure (kind, bufferOf (sound))) << kind;
}

TEST (FeatureMeasure, SteadySineKickHasItsPitchAndNoSweep)
{
    const auto features = drum::measure (0, bufferOf (kelvotest::sine (100.0, 24000, 0.8f)));
    ASSERT_EQ (features.size(), 11u);
    EXPECT_DOUBLE_EQ (features[1], std::log (100.0));
    // Fewer than two upward crossings in the 6 ms after the onset: the start pitch falls back.
    EXPECT_DOUBLE_EQ (features[0], std::log (105.0));
    EXPECT_EQ (features[2], 0.0); // no window ever settles: 1 ms
    for (size_t i = 3; i < 7; ++i)
        EXPECT_NEAR (features[i], 0.0, 0.01) << "level " << i;
    EXPECT_LT (features[8], 0.05); // no harmonics
}

TEST (FeatureMeasure, KickClickAndToneGrowWithHighContent)
{
    // A low sine alone still leaves a little residue (the low-pass sections lag it); a burst of noise
    // in the first milliseconds is the click, noise all along raises the tone above 2000 and 7000 Hz.
    const auto plain = kelvotest::sine (60.0, 24000, 0.8f);
    auto clicked = plain;
    const auto noise = kelvotest::noise (24000, 1.0f, 3);
    for (size_t i = 0; i < 240; ++i)
        clicked[i] += noise[i];
    auto hissing = plain;
    for (size_t i = 0; i < hissing.size(); ++i)
        hissing[i] += 0.5f * noise[i];

    const auto a = drum::measure (0, bufferOf (plain));
    const auto b = drum::measure (0, bufferOf (clicked));
    const auto c = drum::measure (0, bufferOf (hissing));
    ASSERT_EQ (a.size(), 11u);
    ASSERT_EQ (b.size(), 11u);
    ASSERT_EQ (c.size(), 11u);
    EXPECT_LT (a[7], 0.1);
    EXPECT_GT (b[7], a[7] + 0.2);
    EXPECT_NEAR (b[9], a[9], 1e-3); // the click is over before the tone window opens
    EXPECT_GT (c[9], a[9] + 0.1);
    EXPECT_GT (c[10], a[10] + 0.1);
}

TEST (FeatureMeasure, FallingSweepKickStartsHighAndSettles)
{
    const auto features = drum::measure (0, bufferOf (fallingSweep()));
    ASSERT_EQ (features.size(), 11u);
    const double start = std::exp (features[0]), body = std::exp (features[1]), settle = std::exp (features[2]);
    // The 4 ms mean after the onset lies near 420 Hz; the body, 30 to 150 ms in, near 57 Hz.
    EXPECT_GT (start, 330.0);
    EXPECT_LT (start, 480.0);
    EXPECT_NEAR (body, 57.0, 4.0);
    // The pitch passes the geometric mean of start and body pitch (about 150 Hz) near 23 ms.
    EXPECT_GT (settle, 16.0);
    EXPECT_LT (settle, 34.0);
    EXPECT_GT (features[8], 0.0);
}

TEST (FeatureMeasure, KickLevelsFollowTheDecay)
{
    // A 60 Hz sine falling 10 dB every 100 ms; its period divides every window step.
    std::vector<float> x (30000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (kelvotest::kTwoPi * 60.0 * i / 48000.0) *
                                   std::pow (10.0, -static_cast<double> (i) / 9600.0));
    const auto features = drum::measure (0, bufferOf (x));
    ASSERT_EQ (features.size(), 11u);
    EXPECT_NEAR (features[4] - features[3], -0.25, 0.01);
    EXPECT_NEAR (features[5] - features[4], -0.5, 0.01);
    EXPECT_NEAR (features[6] - features[5], -1.0, 0.01);
}

TEST (FeatureMeasure, BurstsCountAttacksInTheFirstSixtyMilliseconds)
{
    struct Case
    {
        int count;
        double spacingMs;
        double feature;
    };
    const Case cases[] = {
        { 1, 0.0, 0.25 }, // one decaying hit
        { 4, 10.0, 1.0 }, // four claps 10 ms apart
        { 2, 20.0, 0.5 },
        { 3, 35.0, 0.5 }, // the third hit, at 70 ms, comes too late
    };
    for (const auto& c : cases)
    {
        const auto features = drum::measure (2, bufferOf (hits (c.count, c.spacingMs)));
        ASSERT_EQ (features.size(), 17u);
        EXPECT_EQ (features[16], c.feature) << c.count << " hits " << c.spacingMs << " ms apart";
    }
}

TEST (FeatureMeasure, SpectrumFeaturesPlaceATone)
{
    const auto features = drum::measure (5, bufferOf (kelvotest::sine (1000.0, 30000, 0.5f)));
    ASSERT_EQ (features.size(), 17u);
    EXPECT_GT (features[8], 0.999); // the 500-1500 Hz band holds nearly everything
    for (size_t i : { 6, 7, 9, 10, 11 })
        EXPECT_LT (features[i], 0.03) << "band " << i;
    EXPECT_NEAR (features[12], std::log (1000.0), 0.01);
    EXPECT_LT (features[13], 0.01); // a tone is anything but flat
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (features[i], 0.0, 0.01) << "level " << i;

    // A low tone makes the low peak: 304.7 Hz is bin 26 exactly.
    const auto low = drum::measure (1, bufferOf (kelvotest::sine (26 * 11.71875, 12000, 0.5f)));
    ASSERT_EQ (low.size(), 17u);
    EXPECT_DOUBLE_EQ (low[14], std::log (26 * 11.71875));
    EXPECT_GT (low[15], 0.5);
}

TEST (FeatureMeasure, NoiseIsFlatAndBright)
{
    const auto features = drum::measure (3, bufferOf (kelvotest::noise (12000)));
    ASSERT_EQ (features.size(), 17u);
    EXPECT_GT (features[13], 0.4);
    EXPECT_LT (features[13], 0.7);
    // White noise: each band's power share is its width over the 24 kHz span.
    EXPECT_NEAR (features[11], std::sqrt (12000.0 / 24000.0), 0.05);
    EXPECT_NEAR (features[10], std::sqrt (4000.0 / 24000.0), 0.05);
    EXPECT_GT (features[12], std::log (8000.0));
    EXPECT_GE (features[14], std::log (9 * 11.71875));
    EXPECT_LE (features[14], std::log (51 * 11.71875));
}

TEST (FeatureMeasureThreads, MeasurementsOnSeveralThreadsMatchOneThread)
{
    const auto kick = bufferOf (fallingSweep());
    const auto clap = bufferOf (hits (4, 10.0));

    // The threads are the first to measure, so they also share the first use of the transform.
    constexpr int kThreads = 4;
    std::vector<std::pair<drum::Features, drum::Features>> results (kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                auto& result = results[static_cast<size_t> (t)];
                for (int round = 0; round < 3; ++round)
                    result = std::make_pair (drum::measure (0, kick), drum::measure (2, clap));
            });
    for (auto& thread : threads)
        thread.join();
    const auto reference = std::make_pair (drum::measure (0, kick), drum::measure (2, clap));
    ASSERT_EQ (reference.second.size(), 17u);
    for (const auto& result : results)
        EXPECT_EQ (result, reference);
}
} // namespace
