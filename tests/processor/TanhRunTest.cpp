#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>
#include "platform/simd/InstructionSet.h"
#include "processor/TanhRun.h"
#include "platform/simd/LaneMath.h"

namespace
{
// Values across every region of the curve: the series near 0 and its edge at 0.25, the
// exponential beyond, the clamps of the exponential, denormals, signed zeros and non-finite input.
std::vector<float> awkwardValues()
{
    std::vector<float> x;
    for (int i = -40000; i <= 40000; ++i)
        x.push_back ((float) i * 0.00037f);
    for (float edge : { 0.25f, 43.6f, 44.0f, 50.0f, 88.0f, 1.0e30f, std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 0.0f })
        for (float v : { edge, std::nextafter (edge, 0.0f), std::nextafter (edge, INFINITY) })
            x.insert (x.end(), { v, -v });
    x.insert (x.end(), { INFINITY, -INFINITY, NAN, -NAN });
    x.push_back (0.3f); // a length that leaves a tail of each size on the wide path
    return x;
}

// The same values shuffled, so that most vectors mix lanes near 0 with lanes beyond the series.
std::vector<float> mixedValues()
{
    auto x = awkwardValues();
    std::mt19937 shuffle (7);
    std::shuffle (x.begin(), x.end(), shuffle);
    return x;
}
} // namespace

TEST (TanhRun, MatchesTheVectorTanhValueByValue)
{
    for (const auto& x : { awkwardValues(), mixedValues() })
    {
        std::vector<float> y (x.size());
        simd::tanhRun (x.data(), y.data(), (int) x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float expected = simd::tanh (x[i]);
            ASSERT_EQ (0, std::memcmp (&y[i], &expected, sizeof expected)) << x[i];
        }
    }
}

TEST (TanhRun, WidePathGivesTheNarrowPathsBits)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "this processor has no AVX2";
    for (const auto& x : { awkwardValues(), mixedValues() })
    {
        for (int length : { (int) x.size(), (int) x.size() - 1, (int) x.size() - 2, (int) x.size() - 5, 3, 8, 12 })
        {
            std::vector<float> narrow ((size_t) length), wide ((size_t) length);
            simd::tanhRun (x.data(), narrow.data(), length);
            simd::tanhRunWide (x.data(), wide.data(), length);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (0, std::memcmp (&narrow[(size_t) i], &wide[(size_t) i], sizeof (float))) << x[(size_t) i];
        }
    }
}
