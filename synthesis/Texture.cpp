#include "synthesis/Texture.h"

#include "synthesis/SynthBlocks.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::kRate;

constexpr double kFadeInSeconds = 0.002;
constexpr double kFloorDrive = 1.7;
constexpr double kSmallestCrackle = 0.3;

// Generator seeds: mixed with the scrambled recipe seed, or fixed when the seed is 0.
constexpr uint32_t kLeftFloorMix = 0x0261FE0Du, kLeftFloorDefault = 987u;
constexpr uint32_t kRightFloorMix = 0x02629C44u, kRightFloorDefault = 988u;
constexpr uint32_t kLeftCrackleMix = 0x0A3DAB5Eu, kLeftCrackleDefault = 4242u;
constexpr uint32_t kRightCrackleMix = 0x0A3E4995u, kRightCrackleDefault = 4243u;

// One channel's floor noise and crackle.
struct Layer
{
    Layer (uint32_t floorSeed, uint32_t crackleSeed, double floorTone)
        : floorNoise (floorSeed), crackleNoise (crackleSeed)
    {
        lowPass1.lowPass (floorTone);
        lowPass2.lowPass (floorTone);
    }

    // The floor sample of this window position; may start a crackle.
    double floorAt (double floorGain, double envelope) noexcept
    {
        return lowPass2.process (lowPass1.process (kFloorDrive * floorNoise.bipolar())) * floorGain * envelope;
    }

    void maybeCrackle (double chance, double crackleGain, double envelope) noexcept
    {
        if (crackleNoise.uniform() >= chance)
            return;
        const double size = crackleNoise.uniform();
        const double sign = crackleNoise.uniform();
        double amplitude = (kSmallestCrackle - std::log (1.0 - size)) * crackleGain;
        if (sign < 0.5)
            amplitude = -amplitude;
        crackle += amplitude * envelope;
    }

    blocks::Random floorNoise, crackleNoise;
    Biquad lowPass1, lowPass2;
    double crackle = 0.0;
};
} // namespace

void addTexture (std::vector<double>& L, std::vector<double>& R, const float* texture, double, float seed)
{
    const double floorValue = texture[0];
    const double floorTone = texture[1];
    const double floorLen = texture[2];
    const double crackleRate = texture[3];
    const double crackleLevel = texture[4];
    const double width = texture[5];
    const double crackleDecay = texture[6];

    const double floorGain = floorValue > 0.0 ? std::pow (10.0, (50.0 * floorValue - 80.0) / 20.0) : 0.0;
    if (! (floorGain > 0.0) && ! (crackleRate > 0.0))
        return;

    const bool wide = width > 0.0;
    if (wide && R.empty())
        R = L;

    const double crackleGain = std::pow (10.0, (55.0 * crackleLevel - 75.0) / 20.0);
    const double window = floorLen * 0.001;
    const auto windowSamples = static_cast<size_t> (window * kRate);
    const double chance = crackleRate / kRate;
    const double crackleFall = std::exp (-1.0 / (crackleDecay * 0.001 * kRate));
    const double a = 1.0 - width;
    const double b = std::sqrt (std::max (0.0, 1.0 - a * a));
    const bool crackles = crackleRate > 0.0;

    Layer left (blocks::generatorSeed (seed, kLeftFloorMix, kLeftFloorDefault),
                blocks::generatorSeed (seed, kLeftCrackleMix, kLeftCrackleDefault), floorTone);
    Layer right (blocks::generatorSeed (seed, kRightFloorMix, kRightFloorDefault),
                 blocks::generatorSeed (seed, kRightCrackleMix, kRightCrackleDefault), floorTone);

    for (size_t n = 0; n < L.size(); ++n)
    {
        double floorLeft = 0.0, floorRight = 0.0;
        if (n < windowSamples)
        {
            const double t = static_cast<double> (n) / kRate;
            double envelope = 1.0;
            if (t < kFadeInSeconds)
                envelope = t / kFadeInSeconds;
            else if (t > 2.0 * window / 3.0)
                envelope = (window - t) / (window / 3.0);

            floorLeft = left.floorAt (floorGain, envelope);
            if (crackles)
                left.maybeCrackle (chance, crackleGain, envelope);
            if (wide)
            {
                floorRight = right.floorAt (floorGain, envelope);
                if (crackles)
                    right.maybeCrackle (chance, crackleGain, envelope);
            }
        }

        const double textureLeft = floorLeft + left.crackle;
        L[n] += textureLeft;
        if (n < R.size())
            R[n] += wide ? a * textureLeft + b * (floorRight + right.crackle) : textureLeft;

        left.crackle *= crackleFall;
        right.crackle *= crackleFall;
    }
}
} // namespace drum
