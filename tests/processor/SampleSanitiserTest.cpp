#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "processor/SampleSanitiser.h"

// Every value that can reach the sanitiser, at every place in runs of every length around the
// four-at-a-time stride: each sample is silenced exactly when it is not finite or has a magnitude
// of 64 or more, and kept bit for bit otherwise (negative zero and denormals included).
TEST (SampleSanitiser, SilencesRunawaySamplesAndKeepsTheRestBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values { 0.5f,       -0.0f,       1.0e-40f, -1.0e-40f,
                                      63.999996f, -63.999996f, 64.0f,    -64.0f,
                                      1.0e30f,    inf,         -inf,     std::numeric_limits<float>::quiet_NaN(),
                                      -0.25f };
    const auto expected = [] (float x) { return std::isfinite (x) && std::abs (x) < 64.0f ? x : 0.0f; };
    for (int length = 0; length <= 11; ++length)
        for (int at = 0; at < std::max (length, 1); ++at)
            for (const float value : values)
            {
                std::vector<float> samples ((size_t) length + 1);
                for (int i = 0; i < length; ++i)
                    samples[(size_t) i] = 0.01f * (float) (i + 1);
                if (length > 0)
                    samples[(size_t) at] = value;
                samples[(size_t) length] = inf; // past the end: left alone
                auto want = samples;
                for (int i = 0; i < length; ++i)
                    want[(size_t) i] = expected (want[(size_t) i]);
                sanitiseSamples (samples.data(), length);
                ASSERT_EQ (0, std::memcmp (samples.data(), want.data(), samples.size() * sizeof (float)))
                    << "length " << length << ", value " << value << " at " << at;
            }
}
