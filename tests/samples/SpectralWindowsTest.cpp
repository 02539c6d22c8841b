/*
 * Checks the window and the moving power average used for spectral work against values that can be
 * worked out by hand.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "samples/SpectralWindows.h"

TEST (SpectralWindows, HannIsPeriodicSoQuarterOverlapsSumToAConstant)
{
    for (const int size : { 1024, 2048 })
    {
        const auto w = resynth::hannWindow (size);
        ASSERT_EQ ((int) w.size(), size);
        EXPECT_EQ (w[0], 0.0);
        EXPECT_DOUBLE_EQ (w[(size_t) size / 2], 1.0);
        EXPECT_DOUBLE_EQ (w[1], w[(size_t) size - 1]); // periodic: w[i] = w[size - i]

        // Squared windows at an eighth of the size overlap to 3 everywhere, the overlap-add's steady sum.
        const int hop = size / 8;
        for (int i = 0; i < hop; ++i)
        {
            double sum = 0.0;
            // The mean of a squared Hann window is 3/8, and the cosine terms cancel over eight
            // evenly spaced positions, which leaves 8 * 3/8 = 3.
            for (int f = 0; f < 8; ++f)
                sum += w[(size_t) (i + f * hop)] * w[(size_t) (i + f * hop)];
            EXPECT_NEAR (sum, 3.0, 1e-12);
        }
    }
}

TEST (SpectralWindows, PowerEnvelopeIsTheCentredMeanOfSquares)
{
    const std::vector<float> x { 1.0f, -2.0f, 3.0f, 0.0f, 4.0f };
    struct Case
    {
        int window;
        std::vector<double> expected;
    };
    // The window reaches trunc(window / 2) samples to either side, and the mean divides by the
    // samples actually inside. Window 4 at index 0 gives (1 + 4 + 9) / 3, and at index 2 it covers
    // all five: 30 / 5 = 6.
    const Case cases[] = {
        { 0, { 1, 4, 9, 0, 16 } },
        { 1, { 1, 4, 9, 0, 16 } },
        { 2, { 2.5, 14.0 / 3, 13.0 / 3, 25.0 / 3, 8 } }, // one either side; the ends use what is inside
        { 3, { 2.5, 14.0 / 3, 13.0 / 3, 25.0 / 3, 8 } }, // trunc(3 / 2) = 1
        { 4, { 14.0 / 3, 3.5, 6, 29.0 / 4, 25.0 / 3 } },
        { 100, { 6, 6, 6, 6, 6 } },
    };
    for (const auto& c : cases)
    {
        const auto e = resynth::powerEnvelope (x, c.window);
        ASSERT_EQ (e.size(), c.expected.size());
        for (size_t i = 0; i < e.size(); ++i)
            EXPECT_DOUBLE_EQ (e[i], c.expected[i]) << "window " << c.window << " index " << i;
    }
    EXPECT_TRUE (resynth::powerEnvelope ({}, 5).empty());
}
