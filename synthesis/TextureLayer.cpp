/*
 * Makes a noise floor and crackles for two channels from seeded generators. The constructor turns
 * the texture values into gains, a window, a crackle chance and a decay factor; after that the
 * samples come either one by one from next, or in blocks from windowRun for the window and ringOut
 * for what follows. Both ways advance the same generators, filters and crackle levels, so samples
 * must be made in order, the window before the tail.
 */
#include "synthesis/TextureLayer.h"

#include "synthesis/BiquadSection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drum
{
namespace
{
using blocks::generatorSeed;
using blocks::kRate;

constexpr double kFloorFadeInSeconds = 0.002;
constexpr double kFloorDrive = 1.7;
constexpr double kSmallestCrackle = 0.3;

// Generator seeds: mixed with the scrambled recipe seed, or fixed when the seed is 0.
constexpr uint32_t kLeftFloorMix = 0x0261FE0Du, kLeftFloorDefault = 987u;
constexpr uint32_t kRightFloorMix = 0x02629C44u, kRightFloorDefault = 988u;
constexpr uint32_t kLeftCrackleMix = 0x0A3DAB5Eu, kLeftCrackleDefault = 4242u;
constexpr uint32_t kRightCrackleMix = 0x0A3E4995u, kRightCrackleDefault = 4243u;
} // namespace

// Floor and crackles draw from separate generators, so windowRun can draw a block's floor ahead of
// its crackles without changing either sequence. Both filters get the same tone and run in series.
TextureLayer::Channel::Channel (uint32_t floorSeed, uint32_t crackleSeed, double floorTone,
                                simd::InstructionSet lanes) noexcept
        : floorNoise (floorSeed, lanes), crackleNoise (crackleSeed, lanes)
{
    lowPass1.lowPass (floorTone);
    lowPass2.lowPass (floorTone);
}

double TextureLayer::Channel::floorAt (double gain, double envelope) noexcept
{
    // windowRun multiplies by the same factors in the same order; changing one without the other
    // would make their samples differ.
    return lowPass2.process (lowPass1.process (kFloorDrive * floorNoise.bipolar())) * gain * envelope;
}

// A crackle's size is 0.3 plus an exponentially distributed number of mean 1, its sign a coin toss.
__attribute__ ((always_inline)) inline void TextureLayer::Channel::maybeCrackle (double chanceNow, double gain,
                                                                                 double envelope) noexcept
{
    // One draw per sample decides; size and sign are drawn only when a crackle starts. A rate of
    // 48 at 48 kHz gives a chance of 0.001, about one sample in a thousand.
    if (crackleNoise.uniform() >= chanceNow)
        return;
    const double size = crackleNoise.uniform();
    const double sign = crackleNoise.uniform();
    // A draw of 0 gives a size of 0.3, 0.5 gives about 0.99 and 0.9 about 2.6, before the gain.
    double amplitude = (kSmallestCrackle - std::log (1.0 - size)) * gain;
    if (sign < 0.5)
        amplitude = -amplitude;
    // Adds to what still rings, so overlapping crackles share one level and one decay. The
    // envelope scales a crackle only at its start.
    crackle += amplitude * envelope;
}

TextureLayer::TextureLayer (const float* texture, double seedValue, simd::InstructionSet lanes) noexcept
        : floorGain (texture[floorLevel] > 0.0f
                         ? std::pow (10.0, (50.0 * static_cast<double> (texture[floorLevel]) - 80.0) / 20.0)
                         : 0.0),
          crackleGain (std::pow (10.0, (55.0 * static_cast<double> (texture[crackleLevel]) - 75.0) / 20.0)),
          window (static_cast<double> (texture[floorLen]) * 0.001),
          chance (static_cast<double> (texture[crackleRate]) / kRate),
          crackleFall (std::exp (-1.0 / (static_cast<double> (texture[crackleDecay]) * 0.001 * kRate))),
          widthValue (texture[width]), mixA (1.0 - widthValue), mixB (std::sqrt (std::max (0.0, 1.0 - mixA * mixA))),
          crackles (texture[crackleRate] > 0.0f),
          left (generatorSeed (seedValue, kLeftFloorMix, kLeftFloorDefault),
                generatorSeed (seedValue, kLeftCrackleMix, kLeftCrackleDefault), texture[floorTone], lanes),
          right (generatorSeed (seedValue, kRightFloorMix, kRightFloorDefault),
                 generatorSeed (seedValue, kRightCrackleMix, kRightCrackleDefault), texture[floorTone], lanes)
{
}

size_t TextureLayer::windowSamples() const noexcept
{
    // A length set in code may be negative or beyond any buffer: no window, or one longer than every sound.
    const double samples = window * kRate;
    // Written as a negation so that NaN gives 0 as well.
    if (! (samples >= 1.0))
        return 0;
    // Converting a double beyond the range of size_t is undefined, so huge and infinite lengths
    // stop here.
    if (samples >= static_cast<double> (std::numeric_limits<size_t>::max() / 2))
        return std::numeric_limits<size_t>::max() / 2;
    return static_cast<size_t> (samples);
}

// With a window of 0.3 s the envelope is 1 from 0.002 s to 0.2 s, 0.5 at 0.25 s and 0 at 0.3 s.
// Beyond the window it would turn negative, so it is asked for only inside.
double TextureLayer::envelopeAt (double t) const noexcept
{
    if (t < kFloorFadeInSeconds)
        return t / kFloorFadeInSeconds;
    if (t > 2.0 * window / 3.0)
        return (window - t) / (window / 3.0);
    return 1.0;
}

TextureLayer::Sample TextureLayer::next (bool insideWindow, double t) noexcept
{
    double floorLeft = 0.0, floorRight = 0.0;
    if (insideWindow)
    {
        const double envelope = envelopeAt (t);
        floorLeft = left.floorAt (floorGain, envelope);
        if (crackles)
            left.maybeCrackle (chance, crackleGain, envelope);
        if (wide())
        {
            floorRight = right.floorAt (floorGain, envelope);
            if (crackles)
                right.maybeCrackle (chance, crackleGain, envelope);
        }
    }

    const Sample out { floorLeft + left.crackle, floorRight + right.crackle };
    left.crackle *= crackleFall;
    right.crackle *= crackleFall;
    return out;
}

void TextureLayer::windowRun (size_t first, size_t count, double* outLeft, double* outRight, double a,
                              double b) noexcept
{
    constexpr size_t kRun = 64;
    const bool pair = wide();
    auto lowPass1 = BiquadPair::of (left.lowPass1, right.lowPass1);
    auto lowPass2 = BiquadPair::of (left.lowPass2, right.lowPass2);
    double envelope[kRun], floorLeft[kRun], floorRight[kRun];
    for (size_t done = 0; done < count;)
    {
        const size_t run = std::min (kRun, count - done);
        for (size_t i = 0; i < run; ++i)
        {
            envelope[i] = envelopeAt (static_cast<double> (first + done + i) / kRate);
        }
        for (size_t i = 0; i < run; ++i)
            floorLeft[i] = kFloorDrive * left.floorNoise.bipolar();
        if (pair)
        {
            for (size_t i = 0; i < run; ++i)
                floorRight[i] = kFloorDrive * right.floorNoise.bipolar();
            for (size_t i = 0; i < run; ++i)
            {
                const auto y = lowPass2.process (lowPass1.process (simd::Double2 { floorLeft[i], floorRight[i] }));
                floorLeft[i] = y[0] * floorGain * envelope[i];
                floorRight[i] = y[1] * floorGain * envelope[i];
            }
        }
        else
        {
            for (size_t i = 0; i < run; ++i)
                floorLeft[i] = left.lowPass2.process (left.lowPass1.process (floorLeft[i])) * floorGain * envelope[i];
        }

        for (size_t i = 0; i < run; ++i)
        {
            if (crackles)
            {
                left.maybeCrackle (chance, crackleGain, envelope[i]);
                if (pair)
                    right.maybeCrackle (chance, crackleGain, envelope[i]);
            }
            const double sampleLeft = floorLeft[i] + left.crackle;
            outLeft[done + i] = sampleLeft;
            if (outRight != nullptr)
                outRight[done + i] = a * sampleLeft + b * ((pair ? floorRight[i] : 0.0) + right.crackle);
            left.crackle *= crackleFall;
            right.crackle *= crackleFall;
        }
        done += run;
    }
    if (pair)
    {
        // The pair filtered in place of the channels' own filters, so its state goes back for
        // later calls; the narrow branch used left's filters directly.
        lowPass1.keep (left.lowPass1, right.lowPass1);
        lowPass2.keep (left.lowPass2, right.lowPass2);
    }
}

void TextureLayer::ringOut (double* outLeft, double* outRight, size_t count, double a, double b) noexcept
{
    for (size_t n = 0; n < count; ++n)
    {
        // Adding 0.0 turns a negative zero into a positive one, as the sum with a silent floor
        // does in next.
        const double sampleLeft = 0.0 + left.crackle, sampleRight = 0.0 + right.crackle;
        outLeft[n] = sampleLeft;
        if (outRight != nullptr)
            outRight[n] = a * sampleLeft + b * sampleRight;
        const double nextLeft = left.crackle * crackleFall, nextRight = right.crackle * crackleFall;
        if (nextLeft == left.crackle && nextRight == right.crackle)
        {
            // The decay has come to rest (at zero, or at the smallest number that rounds back to itself):
            // every later sample is this one.
            std::fill (outLeft + n + 1, outLeft + count, sampleLeft);
            if (outRight != nullptr)
                std::fill (outRight + n + 1, outRight + count, a * sampleLeft + b * sampleRight);
            return;
        }
        left.crackle = nextLeft;
        right.crackle = nextRight;
    }
}

double TextureLayer::ringingBound() const noexcept
{
    // Also catches NaN, for which both comparisons are false.
    if (! (crackleFall >= 0.0 && crackleFall <= 1.0))
        return std::numeric_limits<double>::infinity();
    return std::max (std::abs (left.crackle), std::abs (right.crackle));
}
} // namespace drum
