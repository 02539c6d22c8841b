#include <gtest/gtest.h>
#include <cmath>
#include "samples/SpectralEnvelope.h"

using namespace resynth;

namespace
{
constexpr int kBins = 1025;
constexpr int kLifterAt48k = 58;

// A harmonic log spectrum: peaks every spacing bins that follow a smooth bump centred on centreBin,
// with deep valleys between them.
std::vector<double> combSpectrum (int spacing, double centreBin)
{
    std::vector<double> logMag (kBins, -12.0);
    for (int k = spacing; k < kBins; k += spacing)
    {
        const double d = (k - centreBin) / 120.0;
        logMag[(size_t) k] = -3.0 * d * d;
    }
    return logMag;
}
} // namespace

TEST (SpectralEnvelope, HugsThePeaksOfAHarmonicSpectrum)
{
    const auto logMag = combSpectrum (20, 300.0);
    const auto env = spectralEnvelope (logMag.data(), kLifterAt48k);
    ASSERT_EQ (env.size(), (size_t) kBins);

    // The envelope passes close to every harmonic near the formant and far above the valleys.
    for (int k = 200; k <= 400; k += 20)
    {
        EXPECT_NEAR (env[(size_t) k], logMag[(size_t) k], 0.5) << "harmonic at " << k;
        EXPECT_GT (env[(size_t) k + 10], logMag[(size_t) k + 10] + 8.0) << "valley at " << k + 10;
    }
    // Its maximum sits at the formant.
    const auto top = std::max_element (env.begin() + 20, env.end()) - env.begin();
    EXPECT_NEAR ((double) top, 300.0, 12.0);
}

TEST (SpectralEnvelope, BelowItsFirstMaximumTheEnvelopeIsFlat)
{
    const auto logMag = combSpectrum (20, 300.0);
    const auto env = spectralEnvelope (logMag.data(), kLifterAt48k);
    int firstMaximum = 1;
    while (env[(size_t) firstMaximum] <= env[(size_t) firstMaximum + 1])
        ++firstMaximum;
    ASSERT_GT (firstMaximum, 1);
    for (int k = 0; k < firstMaximum; ++k)
        EXPECT_EQ (env[(size_t) k], env[(size_t) firstMaximum]);

    // A spectrum that rises all the way to the top has no maximum below it: flat at the last bin's level.
    std::vector<double> rising (kBins);
    for (int k = 0; k < kBins; ++k)
        rising[(size_t) k] = -8.0 + 0.006 * k;
    const auto flat = spectralEnvelope (rising.data(), kLifterAt48k);
    for (int k = 0; k < kBins; ++k)
        ASSERT_EQ (flat[(size_t) k], flat[1024]);
}

TEST (SpectralEnvelope, ReadsBetweenBinsAndFallsPastTheTop)
{
    std::vector<double> env (kBins);
    for (int k = 0; k < kBins; ++k)
        env[(size_t) k] = std::sin (0.01 * k);
    struct Case
    {
        double x;
        double expected;
    };
    const Case cases[] = {
        { 10.0, env[10] },
        { 10.25, env[10] + 0.25 * (env[11] - env[10]) },
        { 1023.5, 0.5 * (env[1023] + env[1024]) },
        { -3.0, env[0] },
        { 1024.0, env[1024] },
        { 1040.0, env[1024] - 0.125 * 16.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (envelopeAt (env.data(), c.x), c.expected) << "x " << c.x;
}

TEST (SpectralEnvelope, FormantGainIsLimitedToAbout24DbDownAnd18DbUp)
{
    // On the straight envelope 0.01 x bin the gain of output bin d is exp(0.01 x (d / envelopeRatio -
    // d / pitchRatio)) within the limits, with readings past bin 1024 falling 0.125 per bin.
    std::vector<double> env (kBins);
    for (int k = 0; k < kBins; ++k)
        env[(size_t) k] = 0.01 * k;
    struct Case
    {
        int d;
        double envelopeRatio;
        double pitchRatio;
        double expected;
    };
    const Case cases[] = {
        { 300, 1.0, 1.0, 1.0 },
        { 200, 0.8, 1.0, std::exp (0.5) },
        { 300, 2.0, 1.0, std::exp (-1.5) },
        { 600, 2.0, 1.0, 0.06329176835964073 }, // -3 stops at -2.76
        { 300, 0.5, 1.0, std::exp (2.07) },     // +3 stops at 2.07
        { 1000, 1.0, 0.96, std::exp (10.0 - (10.24 - 0.125 * (1000 / 0.96 - 1024))) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (formantGain (env.data(), c.d, c.envelopeRatio, c.pitchRatio), c.expected, 1e-12 * c.expected)
            << "bin " << c.d << ", ratios " << c.envelopeRatio << " and " << c.pitchRatio;
}
