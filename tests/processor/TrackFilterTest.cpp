#include <gtest/gtest.h>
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

    explicit PlainFilter (const TrackFilter& f) : lpG (f.lpG), lpA (f.lpA), hpG (f.hpG), hpA (f.hpA), damping (f.damping)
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
        left[700] = 40.0f;  // a spike that rings through every stage
        PlainFilter plain (filter);
        inBlocks (left, &right, run, [&] (float* l, float* r, int n)
        {
            const long start = l - left.data();
            if (start >= 1000)
            {
                filter.updateCoefficients (9000.0f, 40.0f);  // the cutoffs glide from here on
                plain.lpG = filter.lpG, plain.lpA = filter.lpA, plain.hpG = filter.hpG, plain.hpA = filter.hpA;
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
        EXPECT_GT (std::abs (left[705]), 1.0e-3f);  // the spike came through
    }
}
