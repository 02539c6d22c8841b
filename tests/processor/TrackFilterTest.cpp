#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "processor/TrackFilter.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
// The filter written plainly: per channel, per sample, two low-pass state-variable stages and then
// two high-pass ones, in single precision.
struct PlainFilter
{
    float lpG, lpA, hpG, hpA, damping;
    float s[2][8] = {};

    explicit PlainFilter (const TrackFilter& f)
            : lpG (f.lpG), lpA (f.lpA), hpG (f.hpG), hpA (f.hpA), damping (f.damping)
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k)
                s[c][k] = f.state[8 * c + k];
    }

    static float stage (float x, float g, float gk, float a, float& s1, float& s2, float& lp)
    {
        const float hp = (x - gk * s1 - s2) * a;
        const float bp = g * hp + s1;
        lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return hp;
    }

    float tick (int c, float x)
    {
        float* z = s[c];
        float lp, ignored;
        stage (x, lpG, lpG + damping, lpA, z[0], z[1], lp);
        stage (lp, lpG, lpG + damping, lpA, z[2], z[3], x);
        x = stage (x, hpG, hpG + damping, hpA, z[4], z[5], ignored);
        return stage (x, hpG, hpG + damping, hpA, z[6], z[7], ignored);
    }
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

// The filter overlaps its stages across neighbouring samples; every run length, including runs
// shorter than the overlap, must give the plain filter's samples and states to the bit, also while
// the gains move between runs.
TEST (TrackFilter, RunsGiveThePlainFilterSamplesToTheBit)
{
    for (const int run : { 1, 2, 3, 4, 5, 16, 256 })
    {
        TrackFilter filter;
        filter.prepare (kTestRate, 2500.0f, 180.0f, 0.9f);
        std::vector<float> left = noise (3000, 0.9f, 11), right = noise (3000, 0.4f, 12);
        left[700] = 40.0f; // a spike that rings through every stage
        PlainFilter plain (filter);
        inBlocks (left, &right, run,
                  [&] (float* l, float* r, int n)
                  {
                      const long start = l - left.data();
                      if (start >= 1000)
                      {
                          filter.updateCoefficients (9000.0f, 40.0f); // the cutoffs glide from here on
                          plain.lpG = filter.lpG, plain.lpA = filter.lpA, plain.hpG = filter.hpG,
                          plain.hpA = filter.hpA;
                      }
                      std::vector<float> expectedLeft (l, l + n), expectedRight (r, r + n);
                      for (int i = 0; i < n; ++i)
                      {
                          expectedLeft[(size_t) i] = plain.tick (0, expectedLeft[(size_t) i]);
                          expectedRight[(size_t) i] = plain.tick (1, expectedRight[(size_t) i]);
                      }
                      filter.process (l, r, n);
                      for (int i = 0; i < n; ++i)
                      {
                          ASSERT_TRUE (sameBits (l[i], expectedLeft[(size_t) i])) << run << " " << start + i;
                          ASSERT_TRUE (sameBits (r[i], expectedRight[(size_t) i])) << run << " " << start + i;
                      }
                  });
        ASSERT_FALSE (HasFatalFailure());
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE (sameBits (filter.state[8 * c + k], plain.s[c][k])) << run << " " << c << " " << k;
        EXPECT_GT (std::abs (left[705]), 1.0e-3f); // the spike came through
    }
}

// Gains that change inside one run take over at their own samples in every stage: changes at the
// first and the last sample, on neighbouring samples (closer than the stages overlap), in runs shorter
// than the overlap, each give the plain filter's samples and states with its gains switched at the
// same samples, to the bit.
TEST (TrackFilter, GainChangesInsideARunTakeOverAtTheirSamplesToTheBit)
{
    struct Case
    {
        int length;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        { 1, { 0 } },
        { 2, { 0, 1 } },
        { 3, { 0, 1, 2 } },
        { 5, { 0, 2, 4 } },
        { 40, { 0, 1, 2, 3, 4, 39 } },
        { 40, { 0, 5, 6, 8, 11, 37, 39 } },
        { 64, { 0, 16, 32, 48, 63 } },
        { 300, { 0, 3, 7, 100, 101, 102, 103, 104, 296, 299 } },
    };
    for (const auto& c : cases)
    {
        TrackFilter filter;
        filter.prepare (kTestRate, 2500.0f, 180.0f, 0.9f);
        std::vector<float> warmLeft = noise (500, 0.9f, 21), warmRight = noise (500, 0.4f, 22);
        filter.process (warmLeft.data(), warmRight.data(), 500); // states away from zero
        PlainFilter plain (filter);

        // Three runs in a row, so that the states the pass leaves carry into the next one.
        const int total = 3 * c.length;
        std::vector<float> left = noise (total, 0.9f, 23), right = noise (total, 0.4f, 24);
        left[(size_t) total / 2] = 40.0f;
        std::vector<float> expectedLeft = left, expectedRight = right;
        std::vector<TrackFilter::GainChange> changes;
        for (int run = 0; run < 3; ++run)
        {
            changes.clear();
            for (size_t k = 0; k < c.offsets.size(); ++k)
            {
                // Far-apart cutoffs, new ones at every change.
                const float n = (float) (changes.size() + run * c.offsets.size() + 1);
                TrackFilter maker;
                maker.prepare (kTestRate, 400.0f + 1300.0f * n, 25.0f + 90.0f * n, 0.9f);
                changes.push_back ({ c.offsets[k], maker.gains() });
            }
            size_t next = 0;
            for (int i = 0; i < c.length; ++i)
            {
                if (next < changes.size() && changes[next].offset == i)
                {
                    const auto& g = changes[next++].gains;
                    plain.lpG = g.lpG, plain.lpA = g.lpA, plain.hpG = g.hpG, plain.hpA = g.hpA;
                }
                const size_t at = (size_t) (run * c.length + i);
                expectedLeft[at] = plain.tick (0, expectedLeft[at]);
                expectedRight[at] = plain.tick (1, expectedRight[at]);
            }
            const size_t start = (size_t) (run * c.length);
            filter.process (left.data() + start, right.data() + start, c.length, changes.data(), (int) changes.size());
        }
        for (int i = 0; i < total; ++i)
        {
            ASSERT_TRUE (sameBits (left[(size_t) i], expectedLeft[(size_t) i])) << c.length << " " << i;
            ASSERT_TRUE (sameBits (right[(size_t) i], expectedRight[(size_t) i])) << c.length << " " << i;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE (sameBits (filter.state[8 * ch + k], plain.s[ch][k])) << c.length << " " << ch << " " << k;
    }
}

// Two filters run side by side, each with its own gain changes, give each one's samples and states
// as it gives them on its own, to the bit.
TEST (TrackFilter, TwoFiltersTogetherGiveWhatEachGivesAlone)
{
    struct Case
    {
        int length;
        std::vector<int> first, second;
    };
    const Case cases[] = {
        { 1, { 0 }, { 0 } },
        { 2, { 0, 1 }, { 0 } },
        { 40, { 0, 1, 2, 3, 4, 39 }, { 0, 20 } },
        { 300, { 0, 3, 7, 100, 101, 102, 103, 104, 296, 299 }, { 0, 1, 2, 150, 298 } },
    };
    const auto schedule = [] (const std::vector<int>& offsets, float base)
    {
        std::vector<TrackFilter::GainChange> changes;
        for (int offset : offsets)
        {
            TrackFilter maker;
            const float n = base + (float) changes.size();
            maker.prepare (kTestRate, 400.0f + 1300.0f * n, 25.0f + 90.0f * n, 0.9f);
            changes.push_back ({ offset, maker.gains() });
        }
        return changes;
    };
    for (const auto& c : cases)
    {
        TrackFilter together[2], alone[2];
        std::vector<float> signal[2][2], expected[2][2];
        for (int f = 0; f < 2; ++f)
        {
            together[f].prepare (kTestRate, 3000.0f + 2000.0f * (float) f, 100.0f, 0.9f);
            std::vector<float> warmLeft = noise (200, 0.9f, 31u + (unsigned) f),
                               warmRight = noise (200, 0.5f, 33u + (unsigned) f);
            together[f].process (warmLeft.data(), warmRight.data(), 200);
            alone[f] = together[f];
            for (int ch = 0; ch < 2; ++ch)
                signal[f][ch] = expected[f][ch] = noise (c.length, 0.7f, 40u + (unsigned) (2 * f + ch));
        }
        const auto firstChanges = schedule (c.first, 1.0f), secondChanges = schedule (c.second, 7.0f);
        alone[0].process (expected[0][0].data(), expected[0][1].data(), c.length, firstChanges.data(),
                          (int) firstChanges.size());
        alone[1].process (expected[1][0].data(), expected[1][1].data(), c.length, secondChanges.data(),
                          (int) secondChanges.size());
        float* const firstChannels[2] = { signal[0][0].data(), signal[0][1].data() };
        float* const secondChannels[2] = { signal[1][0].data(), signal[1][1].data() };
        TrackFilter::processTogether (together[0], firstChannels, firstChanges.data(), (int) firstChanges.size(),
                                      together[1], secondChannels, secondChanges.data(), (int) secondChanges.size(),
                                      c.length);
        for (int f = 0; f < 2; ++f)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.length; ++i)
                    ASSERT_TRUE (sameBits (signal[f][ch][(size_t) i], expected[f][ch][(size_t) i]))
                        << c.length << " " << f << " " << i;
            for (int k = 0; k < 16; ++k)
                ASSERT_TRUE (sameBits (together[f].state[k], alone[f].state[k])) << c.length << " " << f << " " << k;
        }
    }
}

TEST (TrackFilter, ResponseAtOneKilohertz)
{
    // Each filter is two Butterworth stages: at its cutoff each passes 1/sqrt 2, together one half;
    // an octave above a low-pass cutoff each passes 1/sqrt 17, together about 1/17.
    const struct
    {
        const char* what;
        float lowPass, highPass;
        double gain, tolerance;
    } cases[] = {
        { "low-pass at 1000 Hz", 1000.0f, 10.0f, 0.5, 0.002 },
        { "high-pass at 1000 Hz", 23520.0f, 1000.0f, 0.5, 0.002 },
        { "low-pass at 500 Hz", 500.0f, 10.0f, 0.0588, 0.0005 },
    };
    constexpr double kRate = 48000.0;
    for (const auto& c : cases)
    {
        TrackFilter filter;
        filter.prepare (kRate, c.lowPass, c.highPass, 0.0f);
        std::vector<float> left (48000), right (48000);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / kRate);
        filter.process (left.data(), right.data(), (int) left.size());

        // The last half second, long after the filter has settled.
        float peak = 0.0f;
        for (size_t i = left.size() / 2; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        EXPECT_NEAR (peak, c.gain, c.tolerance) << c.what;
    }
}
