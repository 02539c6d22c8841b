/*
 * Verifies the Fourier transforms against slow but plain references. The complex fft is first
 * compared with the defining sums, then serves as the reference for the real and even transforms.
 * It works in place, so tests copy the input before calling it. The forward direction is unscaled
 * and the inverse divides by the size, so a round trip needs no further scaling.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include "samples/SpectralTransform.h"

using resynth::Spectrum;

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// The fixed seed makes a failure repeatable. Braces evaluate left to right, so the real part is
// drawn before the imaginary one.
Spectrum randomSignal (int size, unsigned seed, bool realOnly)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    Spectrum x ((size_t) size);
    for (auto& v : x)
        v = { dist (rng), realOnly ? 0.0 : dist (rng) };
    return x;
}

// The defining sums, evaluated directly.
Spectrum directTransform (const Spectrum& x, bool inverse)
{
    const int n = (int) x.size();
    Spectrum out ((size_t) n);
    const double sign = inverse ? 1.0 : -1.0;
    for (int k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        // Whole turns are removed from k * j before the angle is formed, which keeps it below one
        // turn and the reference accurate. With n = 8, k = 3 and j = 5, the product 15 becomes 7.
        for (int j = 0; j < n; ++j)
            sum += x[(size_t) j] * std::polar (1.0, sign * kTwoPi * (double) ((long long) k * j % n) / n);
        out[(size_t) k] = inverse ? sum / (double) n : sum;
    }
    return out;
}

// Walks the length of a, so b must be at least as long. Two empty spectra give 0.
double largestDifference (const Spectrum& a, const Spectrum& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}
} // namespace

TEST (SpectralTransform, MatchesTheDefiningSumsInBothDirections)
{
    for (const int size : { 2, 4, 8, 32, 256, 1024 })
        for (const bool inverse : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "size " << size << (inverse ? " inverse" : " forward"));
            const auto x = randomSignal (size, (unsigned) size, false);
            auto y = x;
            resynth::fft (y, inverse);
            EXPECT_LT (largestDifference (y, directTransform (x, inverse)), 1e-12 * size);
        }
}

TEST (SpectralTransform, ImpulseGivesAllOnesAndRoundTripRestoresTheInput)
{
    Spectrum impulse (2048);
    impulse[0] = 1.0;
    resynth::fft (impulse, false);
    // Exact comparison works here because the other inputs are zero and add no rounding error.
    for (const auto& v : impulse)
        EXPECT_EQ (v, std::complex<double> (1.0, 0.0));

    const auto x = randomSignal (2048, 7, false);
    auto y = x;
    resynth::fft (y, false);
    resynth::fft (y, true);
    EXPECT_LT (largestDifference (x, y), 1e-14);
}

TEST (SpectralTransform, SizesThatAreNotPowersOfTwoAreLeftAsTheyAre)
{
    // Size 1 fits in this list because a transform of one value is that value.
    for (const int size : { 0, 1, 3, 12 })
    {
        const auto x = randomSignal (size, 3, false);
        auto y = x;
        resynth::fft (y, false);
        EXPECT_EQ (x, y) << "size " << size;
    }
}

TEST (SpectralTransform, RealTransformsAgreeWithTheComplexOne)
{
    for (const int size : { 4, 8, 64, 1024, 2048 })
    {
        SCOPED_TRACE (testing::Message() << "size " << size);
        auto full = randomSignal (size, (unsigned) size + 1, true);
        std::vector<double> samples ((size_t) size);
        // The samples must be copied out before fft overwrites full with its spectrum.
        for (int i = 0; i < size; ++i)
            samples[(size_t) i] = full[(size_t) i].real();

        resynth::fft (full, false);
        // A real signal needs size / 2 + 1 bins, as the remaining ones are conjugates of these.
        Spectrum half ((size_t) size / 2 + 1);
        resynth::realForward (samples.data(), size, half.data());
        for (int k = 0; k <= size / 2; ++k)
            EXPECT_LT (std::abs (half[(size_t) k] - full[(size_t) k]), 1e-12 * size) << "bin " << k;

        std::vector<double> back ((size_t) size);
        resynth::realInverse (half.data(), size, back.data());
        for (int i = 0; i < size; ++i)
            EXPECT_NEAR (back[(size_t) i], samples[(size_t) i], 1e-14 * size) << "sample " << i;
    }
}

TEST (SpectralTransform, RealInverseTakesTheRealPartOfAnUnevenEdgeBin)
{
    // Imaginary parts in the first and last bin cannot belong to a real signal; the inverse gives the
    // real part of the full inverse transform, as if they were zero.
    constexpr int kSize = 16;
    // Bins 0 and 8 enter each sample with a factor of 1 or -1, so their imaginary parts stay
    // imaginary and drop out of the real part. Sample 0 comes to (2 - 1 + 2 * 1) / 16 = 0.1875.
    Spectrum half (kSize / 2 + 1);
    half[0] = { 2.0, 5.0 };
    half[3] = { 1.0, -0.5 };
    half[kSize / 2] = { -1.0, 3.0 };

    Spectrum full (kSize);
    for (int k = 0; k <= kSize / 2; ++k)
        full[(size_t) k] = half[(size_t) k];
    // Bin 3 is mirrored to bin 13 as 1 + 0.5i. The edge bins are their own mirrors and are left
    // out, otherwise bin 8 would be replaced by its conjugate.
    for (int k = 1; k < kSize / 2; ++k)
        full[(size_t) (kSize - k)] = std::conj (half[(size_t) k]);
    resynth::fft (full, true);

    std::vector<double> samples (kSize);
    resynth::realInverse (half.data(), kSize, samples.data());
    for (int i = 0; i < kSize; ++i)
        EXPECT_NEAR (samples[(size_t) i], full[(size_t) i].real(), 1e-15) << "sample " << i;
}

TEST (SpectralTransform, EvenTransformIsTheTransformOfTheWholeEvenSequence)
{
    for (const int half : { 4, 8, 64, 1024 })
    {
        SCOPED_TRACE (testing::Message() << "half period " << half);
        const auto values = randomSignal (half + 1, (unsigned) half + 5, true);
        std::vector<double> a ((size_t) half + 1);
        // The first and last values occur once and the inner ones twice: for half = 4 the sequence
        // is a0 a1 a2 a3 a4 a3 a2 a1. Being real and even, it has a real transform, hence the
        // check for zero imaginary parts.
        Spectrum whole ((size_t) (2 * half));
        for (int k = 0; k <= half; ++k)
        {
            a[(size_t) k] = values[(size_t) k].real();
            whole[(size_t) k] = a[(size_t) k];
            if (k > 0 && k < half)
                whole[(size_t) (2 * half - k)] = a[(size_t) k];
        }
        resynth::fft (whole, false);

        // scratch starts empty and is reused by the later calls, so evenTransform has to size it
        // itself and must not depend on what an earlier call left there.
        std::vector<double> out ((size_t) half + 1), scratch;
        resynth::evenTransform (a.data(), half, half + 1, out.data(), half + 1, scratch);
        for (int k = 0; k <= half; ++k)
        {
            EXPECT_NEAR (out[(size_t) k], whole[(size_t) k].real(), 1e-11 * half) << "bin " << k;
            EXPECT_NEAR (whole[(size_t) k].imag(), 0.0, 1e-11 * half) << "bin " << k;
        }

        // Leading inputs only, and leading outputs only: the rest is neither read nor written.
        for (const int inputs : { 1, 3, half / 2, half / 2 + 1, half })
        {
            std::vector<double> leading (a.begin(), a.begin() + inputs);
            // The NaN values act as a trap: reading one would spread to the outputs, and NaN
            // compares unequal to everything. The zeros version gives the expected result, since
            // left-out inputs count as zero.
            leading.resize ((size_t) half + 1, std::nan (""));
            std::vector<double> zeros (a.begin(), a.begin() + inputs);
            zeros.resize ((size_t) half + 1, 0.0);
            std::vector<double> expected ((size_t) half + 1), got ((size_t) half + 1, -7.0);
            resynth::evenTransform (zeros.data(), half, half + 1, expected.data(), half + 1, scratch);
            const int outputs = half / 2 + 1;
            resynth::evenTransform (leading.data(), half, inputs, got.data(), outputs, scratch);
            // With half = 8, five outputs are requested and bins 5 to 8 must still hold the -7
            // they were filled with.
            for (int k = 0; k <= half; ++k)
                EXPECT_EQ (got[(size_t) k], k < outputs ? expected[(size_t) k] : -7.0)
                    << "inputs " << inputs << " bin " << k;
        }
    }
}
