#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include "samples/ResynthFrame.h"
#include "samples/SpectralWindows.h"
#include "support/Signals.h"

using namespace resynth;

namespace
{
using kelvotest::kTestRate;

// The first analysis frame of a channel at centre, as the frame engine makes it.
AnalysisFrame firstFrameOf (const std::vector<float>& x, double centre)
{
    AnalysisFrame frame;
    const std::vector<double> noCuts;
    framePairAt (x, centre, hannWindow (kFrameSize), &noCuts, frame.spectra);
    for (int k = 0; k < kHalfBins; ++k)
        frame.mag[(size_t) k] = std::abs (frame.x1 (k));
    frame.centre = centre;
    frame.first = frame.transient = true;
    return frame;
}

std::vector<float> uniformNoise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

Spectrum synthesise (const AnalysisFrame& frame, const Settings& settings, int length)
{
    const auto controls = deriveControls (settings, kTestRate);
    const auto map = buildTimeMap (std::vector<double> ((size_t) length, 1.0), {}, 1.0, length);
    ResynthState state;
    Spectrum out ((size_t) kHalfBins);
    resynthFrame (frame, controls, map, length, state, out.data());
    return out;
}
} // namespace

TEST (ResynthFrame, NeutralControlsGiveTheAnalysisWithoutItsEdgeBins)
{
    const auto x = uniformNoise (8192, 1);
    const auto frame = firstFrameOf (x, 4000.0);
    Settings neutral;
    neutral.on = true;
    const auto y = synthesise (frame, neutral, (int) x.size());
    EXPECT_EQ (y[0], std::complex<double>());
    EXPECT_EQ (y[1024], std::complex<double>());
    for (int k = 1; k < 1024; ++k)
        ASSERT_LT (std::abs (y[(size_t) k] - frame.x1 (k)), 1e-9 * (1.0 + frame.mag[(size_t) k])) << "bin " << k;
}

TEST (ResynthFrame, APeaklessSpectrumIsOneNoisyRegion)
{
    // A lone impulse has a flat spectrum: no peak, so bin 1's region covers everything and, standing
    // no higher than its surroundings, counts as noise.
    std::vector<float> x (8192, 0.0f);
    x[4000] = 1.0f;
    const auto frame = firstFrameOf (x, 4000.0);
    struct Case
    {
        double bodyAir;
        double expectedGain;
    };
    for (const auto& c : { Case { -1.0, 0.0 }, Case { -0.25, 0.75 }, Case { 0.0, 1.0 }, Case { 1.0, 1.0 } })
    {
        Settings s;
        s.on = true;
        s.bodyAir = c.bodyAir;
        const auto y = synthesise (frame, s, (int) x.size());
        for (int k = 1; k < 1024; ++k)
            ASSERT_LT (std::abs (y[(size_t) k] - c.expectedGain * frame.x1 (k)), 1e-12)
                << "bodyAir " << c.bodyAir << " bin " << k;
    }
}

TEST (ResynthFrame, PitchMovesAPeakRegionByWholeBins)
{
    // A tone exactly on bin 100; an octave up its region lands around bin 200.
    const double binHz = kTestRate / kFrameSize;
    std::vector<float> x (8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979 * 100.0 * binHz * (double) i / kTestRate));
    const auto frame = firstFrameOf (x, 4000.0);

    for (const double pitch : { 12.0, -12.0, 7.0 })
    {
        Settings s;
        s.on = true;
        s.pitch = pitch;
        const auto y = synthesise (frame, s, (int) x.size());
        int top = 1;
        for (int k = 1; k < 1024; ++k)
            if (std::abs (y[(size_t) k]) > std::abs (y[(size_t) top]))
                top = k;
        const int shift = (int) std::lround (100.0 * (std::pow (2.0, pitch / 12.0) - 1.0));
        EXPECT_EQ (top, 100 + shift) << "pitch " << pitch;
        EXPECT_NEAR (std::abs (y[(size_t) top]), frame.mag[100], 1e-9 * frame.mag[100]) << "pitch " << pitch;
    }
}

TEST (SnapGains, ShapeTheLevelAfterEachOnset)
{
    // Onsets at 1000 and 3400 samples (50 ms apart at 48 kHz) of a uniform map at stretch 1.
    const int length = 20000;
    const auto map = buildTimeMap (std::vector<double> (length, 1.0), {}, 1.0, length);
    const double tau = 0.012 * kTestRate;
    const double e1 = std::exp (-1.0);

    struct Case
    {
        double snap;
        int at;
        double expected;
    };
    const Case cases[] = {
        { 2.0, 1000, 4.0 },                                      // gain 1 + 3 at the onset
        { 2.0, 1000 + 576, 1.0 + 3.0 * e1 },                     // one time constant later
        { 2.0, 999, 1.0 },                                       // nothing before the onset
        { 2.0, 3400, 1.0 + 3.0 * std::exp (-2400 / tau) + 3.0 }, // the second curve adds to the first's tail
        { 2.0, 3400 + 4608, 1.0 },                               // each curve ends after eight time constants
        { 2.0, 3399 + 4608, 1.0 + 3.0 * std::exp (-4607 / tau) },
        { 1.5, 1000, 2.5 },
        { 0.5, 1000, 0.5 },
        { 0.0, 1000, 0.0 },            // the onset sample itself is silenced
        { 0.0, 1000 + 576, 1.0 - e1 }, // back to 63 % after 12 ms
        { -1.0, 1000, 0.0 },
        { 5.0, 1000, 4.0 }, // snap is read up to 2
        { 1.0, 1000, 1.0 },
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.on = true;
        s.snap = c.snap;
        const auto gains = snapGains ({ 1000, 3400 }, map, length, deriveControls (s, kTestRate));
        ASSERT_EQ ((int) gains.size(), length);
        EXPECT_NEAR (gains[(size_t) c.at], c.expected, 1e-12) << "snap " << c.snap << " at " << c.at;
    }
}

TEST (SnapGains, FollowTheOnsetsToTheirOutputPositionsAndNeverGoNegative)
{
    const int length = 10000;
    const auto map = buildTimeMap (std::vector<double> (length, 1.0), {}, 2.0, length);
    Settings s;
    s.on = true;
    s.snap = 0.0;
    // Two onsets one input sample apart land two output samples apart; their cuts add up below zero for
    // a while, where the gain holds at 0.
    const auto gains = snapGains ({ 1000, 1001 }, map, map.outLength(), deriveControls (s, kTestRate));
    const double tau = 0.012 * kTestRate;
    EXPECT_EQ (gains[1999], 1.0);
    EXPECT_EQ (gains[2000], 0.0);
    EXPECT_EQ (gains[2100], 0.0);
    EXPECT_NEAR (gains[3000], 1.0 - std::exp (-1000 / tau) - std::exp (-998 / tau), 1e-12);
    for (const double g : gains)
        ASSERT_GE (g, 0.0);
}
