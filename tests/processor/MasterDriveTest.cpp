/*
 * Checks a feedback delay by sending impulses, noise and broken samples through it and comparing
 * the echoes with worked-out times and levels. The rig prepares the drive once and then streams
 * buffers through it in place, chunk by chunk, so the delayed audio and the feedback glide carry
 * over from one run to the next. Tests that need full feedback therefore run a second of silence
 * first.
 */
#include <gtest/gtest.h>
#include "processor/MasterDrive.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
struct MasterDriveRig
{
    MasterDrive drive;
    float feedback = 1.0f, bfr = 0.0f;

    explicit MasterDriveRig (double rate = kTestRate) { drive.prepare (rate, 0.0f); }

    void run (std::vector<float>& left, std::vector<float>* right = nullptr)
    {
        inBlocks (left, right, MasterDrive::kMaxChunk,
                  [&] (float* l, float* r, int n) { drive.processChunk (l, r, n, 0.0f, feedback, bfr); });
    }
};

double sum (const std::vector<float>& x, int from, int count)
{
    double s = 0.0;
    for (int i = from; i < from + count; ++i)
        s += x[(size_t) i];
    return s;
}
} // namespace

TEST (MasterDrive, EchoComesBackAfterTheBufferTimeAtTheFeedbackLevel)
{
    struct Case
    {
        double rate;
        float bfr;
        double delay;
    };
    const Case cases[] = {
        { 48000.0, 0.0f, 48.0 },                     // 1 ms
        { 48000.0, 1.0f, 24000.0 },                  // 500 ms
        { 48000.0, 0.5f, std::sqrt (500.0) * 48.0 }, // 22.4 ms
        { 24000.0, 0.0f, 32.0 },                     // 1 ms would be 24: never below 32 samples
    };
    for (const auto& c : cases)
    {
        MasterDriveRig rig (c.rate);
        rig.bfr = c.bfr;
        std::vector<float> warm ((size_t) c.rate, 0.0f); // 1 s: the feedback has glided up to 1
        rig.run (warm);

        // The second echo lies at twice the delay; 64 extra samples keep its window inside the
        // buffer.
        const int length = (int) (2 * c.delay) + 64;
        std::vector<float> x ((size_t) length, 0.0f), right = x;
        x[0] = right[0] = 1.0f;
        rig.run (x, &right);
        const int first = (int) std::floor (c.delay);
        EXPECT_EQ (firstAbove (x, 1, 1.0e-6f), first) << c.bfr << " at " << c.rate;
        // At bfr 0.5 the delay is 1073.3 samples, so the echo is split between samples 1073 and
        // 1074 and only their sum gives 0.28.
        EXPECT_NEAR (sum (x, first, 2), 0.28, 1.0e-4) << c.bfr << " at " << c.rate;
        EXPECT_NEAR (sum (right, first, 2), 0.28, 1.0e-4) << c.bfr << " at " << c.rate;
        // The second pass is scaled again: 0.28 * 0.28 = 0.0784. Two splits can spread it over
        // three samples, which this window of four covers.
        EXPECT_NEAR (sum (x, (int) std::floor (2 * c.delay) - 1, 4), 0.28 * 0.28, 1.0e-4) << c.bfr << " at " << c.rate;
    }
}

TEST (MasterDrive, FeedbackGlidesUpFromSilence)
{
    // Straight after preparation the feedback starts at 0 and glides with a 20 ms time constant.
    MasterDriveRig rig;
    std::vector<float> x (200, 0.0f);
    x[0] = 1.0f;
    rig.run (x);
    // Sample 48 is the 49th glide step and 20 ms are 960 samples: the feedback has reached 0.0498,
    // the echo about 0.0139.
    EXPECT_NEAR (x[48], 0.28 * (1.0 - std::exp (-49.0 / 960.0)), 1.0e-5);
}

TEST (MasterDrive, FeedbackOffFadesTheEchoesAndStopsReading)
{
    MasterDriveRig rig;
    auto busy = noise (24000);
    rig.run (busy);

    rig.feedback = 0.0f;
    const auto input = noise (24000, 0.5f, 2);
    auto out = input;
    rig.run (out);
    EXPECT_NE (out[100], input[100]); // echoes still come back while the feedback fades
    // 14400 samples are 300 ms, or 15 time constants of the glide. Exact equality asks for no echo
    // at all, not just a faint one.
    for (size_t i = 14400; i < out.size(); ++i)
        ASSERT_EQ (out[i], input[i]) << i;
}

TEST (MasterDrive, NonFiniteOrRunawayOutputIsNotFedBack)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 100.0f })
    {
        MasterDriveRig rig;
        std::vector<float> warm (48000, 0.0f);
        rig.run (warm);
        std::vector<float> x (2000, 0.0f), right = x;
        x[3] = right[3] = bad;
        rig.run (x, &right);
        // Starts after the bad sample itself. With a 48-sample delay, anything stored from it
        // would return many times within these 2000 samples.
        for (size_t i = 4; i < x.size(); ++i)
        {
            ASSERT_EQ (x[i], 0.0f) << bad << " at " << i;
            ASSERT_EQ (right[i], 0.0f) << bad << " at " << i;
        }
    }
}

TEST (MasterDrive, LongCallRunsAsConsecutiveChunks)
{
    MasterDriveRig chunked, whole;
    chunked.bfr = whole.bfr = 0.2f;
    auto a = noise (1000), b = a, ar = noise (1000, 0.5f, 4), br = ar;
    chunked.run (a, &ar);
    // These values must equal the ones the rig passes. Both drives start freshly prepared, so the
    // glide from 0 is compared too.
    whole.drive.processChunk (b.data(), br.data(), 1000, 0.0f, 1.0f, 0.2f);
    EXPECT_EQ (a, b);
    EXPECT_EQ (ar, br);
}

TEST (MasterDrive, MonoOutputFeedsItselfBack)
{
    MasterDriveRig rig;
    std::vector<float> warm (48000, 0.0f);
    rig.run (warm);
    std::vector<float> x (200, 0.0f);
    x[0] = 1.0f;
    rig.run (x);
    EXPECT_NEAR (x[48], 0.28f, 1.0e-4f);
}
