#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "platform/simd/InstructionSet.h"
#include "processor/WholeStepReads.h"
#include "support/Signals.h"

namespace
{
using kelvotest::sameBits;

// A run with signed zeros, an infinity, a NaN and a denormal among ordinary values, and outputs
// that already hold sound (negative zeros included) for the reads to add to.
struct Reads
{
    std::vector<float> sound, left, right;

    explicit Reads (int count)
    {
        for (int k = 0; k <= count; ++k)
        {
            const float values[] = { 0.3f * (float) std::sin (k * 0.7), -0.0f, 0.0f, 1.0e-41f, -0.61f };
            sound.push_back (values[k % 5]);
            left.push_back (k % 3 == 0 ? -0.0f : 0.01f * (float) k);
            right.push_back (k % 4 == 1 ? -0.0f : -0.02f * (float) k);
        }
        if (count > 9)
        {
            sound[7] = std::numeric_limits<float>::infinity();
            sound[(size_t) count - 2] = std::numeric_limits<float>::quiet_NaN();
        }
    }
};

// Gains as a voice makes them: a float gain and polarity times a pan, one of them a negative zero.
constexpr double kGainLeft = 0.7 * 0.70710677;
constexpr double kGainRight = -0.0;
} // namespace

// Every run length around both strides: the four-wide form gives each sample as the plain formula
// does, and reading into both sides at once gives what two separate reads give.
TEST (WholeStepReads, RunsMatchTheSampleBySampleFormula)
{
    for (int count = 0; count <= 37; ++count)
    {
        Reads run (count), expected (count);
        for (int k = 0; k < count; ++k)
        {
            const double s = expected.sound[(size_t) k] + 0.0f * expected.sound[(size_t) k + 1];
            expected.left[(size_t) k] += (float) (s * kGainLeft);
            expected.right[(size_t) k] += (float) (s * kGainRight);
        }
        Reads single = run;
        wholesteps::add (single.sound.data(), kGainLeft, single.left.data(), count);
        wholesteps::add (single.sound.data(), kGainRight, single.right.data(), count);
        EXPECT_TRUE (sameBits (single.left, expected.left)) << count;
        EXPECT_TRUE (sameBits (single.right, expected.right)) << count;

        wholesteps::addBoth (run.sound.data(), kGainLeft, run.left.data(), kGainRight, run.right.data(), count);
        EXPECT_TRUE (sameBits (run.left, expected.left)) << count;
        EXPECT_TRUE (sameBits (run.right, expected.right)) << count;
    }
}

TEST (WholeStepReads, WideFormsGiveTheNarrowBits)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (int count = 0; count <= 37; ++count)
    {
        Reads narrow (count), wideRun (count);
        wholesteps::add (narrow.sound.data(), kGainLeft, narrow.left.data(), count);
        wholesteps::addWide (wideRun.sound.data(), kGainLeft, wideRun.left.data(), count);
        EXPECT_TRUE (sameBits (wideRun.left, narrow.left)) << count;

        wholesteps::addBoth (narrow.sound.data(), kGainLeft, narrow.left.data(), kGainRight, narrow.right.data(),
                             count);
        wholesteps::addBothWide (wideRun.sound.data(), kGainLeft, wideRun.left.data(), kGainRight, wideRun.right.data(),
                                 count);
        EXPECT_TRUE (sameBits (wideRun.left, narrow.left)) << count;
        EXPECT_TRUE (sameBits (wideRun.right, narrow.right)) << count;
    }
}
