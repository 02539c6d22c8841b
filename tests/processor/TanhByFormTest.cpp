/*
 * Runs simd::tanh and simd::tanhByForm on the same four lanes and requires the same float bits
 * from both. One test sweeps ordinary inputs, as close neighbours and as deliberately mixed lanes;
 * the other feeds zeros, denormals, infinities and NaNs. simd::tanh is the reference throughout,
 * so its own accuracy is not tested here.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <limits>
#include "platform/simd/LaneMath.h"

namespace
{
// Comparing as integers tells 0.0f from -0.0f, which == on floats takes as equal.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

void expectSameBits (simd::Float4 x)
{
    const simd::Float4 want = simd::tanh (x), got = simd::tanhByForm (x);
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ (bitsOf (got[k]), bitsOf (want[k]))
            << "lane " << k << " of " << x[0] << ", " << x[1] << ", " << x[2] << ", " << x[3];
}
} // namespace

TEST (TanhByForm, GivesTheBitsOfTanhWhetherTheLanesShareAFormOrNot)
{
    // Four neighbours at a time share a form except near the series' edge at 0.25; a stride across
    // the range mixes them.
    for (float x = -12.0f; x <= 12.0f; x += 1.0e-4f)
        expectSameBits (simd::Float4 { x, x + 2.5e-5f, x + 5.0e-5f, x + 7.5e-5f });
    for (float x = -1.0f; x <= 1.0f; x += 1.0e-3f)
        expectSameBits (simd::Float4 { x, -0.5f * x, 0.3f * x, 4.0f * x });
    for (float edge : { 0.25f, -0.25f })
        for (int step = -8; step <= 8; ++step)
        {
            // Floats lie about 3.0e-8 apart just above 0.25 and 1.5e-8 just below, so steps of
            // 1.0e-8 skip none: at edge 0.25, step 1 rounds back to 0.25 and step 2 gives the next
            // float up.
            const float x = edge + (float) step * 1.0e-8f;
            expectSameBits (simd::Float4 { x, x, x, x });
            expectSameBits (simd::Float4 { x, 0.0f, 1.0f, x });
        }
}

TEST (TanhByForm, ZerosTinyAndNonFiniteLanesGiveTheBitsOfTanh)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const simd::Float4 cases[] = {
        { 0.0f, -0.0f, tiny, -tiny }, { inf, -inf, 30.0f, -30.0f }, { nan, 1.0f, 2.0f, 3.0f },
        { nan, 0.1f, 0.0f, -0.1f },   { inf, 0.0f, -0.0f, 0.2f },   { 1.0e-20f, -1.0e-20f, 100.0f, -100.0f },
    };
    for (const auto& x : cases)
    {
        const simd::Float4 want = simd::tanh (x), got = simd::tanhByForm (x);
        for (int k = 0; k < 4; ++k)
        {
            // A NaN need only be met by a NaN; its sign and payload may differ.
            if (std::isnan (want[k]))
                EXPECT_TRUE (std::isnan (got[k])) << "lane " << k;
            else
                EXPECT_EQ (bitsOf (got[k]), bitsOf (want[k])) << "lane " << k << " of " << x[k];
        }
    }
}
