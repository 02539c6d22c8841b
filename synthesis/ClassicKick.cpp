#include "synthesis/ClassicKick.h"

#include "synthesis/DrumMath.h"
#include "synthesis/SynthBlocks.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::Decay;
using blocks::decayTau;
using blocks::fadeIn;
using blocks::generatorSeed;
using blocks::Grit;
using blocks::kModelLength;
using blocks::kRate;
using blocks::Random;
using blocks::setFilter;
using blocks::ShapedDecay;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFadeInSeconds = 0.0003;
constexpr double kSubRiseSeconds = 0.008;
constexpr double kClickSeconds = 0.0035;
constexpr double kClickDivisor = 1.8;    // Q 0.9
constexpr double kNoiseDivisor = 1.6;    // Q 0.8
constexpr double kToneDivisor = 1.4142;  // Q 0.7071
constexpr double kFloorFadeSeconds = 0.002;
constexpr double kFloorDrive = 1.7;
constexpr double kSmallestCrackle = 0.3;

// Generator seeds: mixed with the scrambled recipe seed, or fixed when the seed is 0 (and always in the
// first two generations, which have no seed).
constexpr uint32_t kNoiseMix = 0x02FAA51Eu, kNoiseDefault = 1234u;
constexpr uint32_t kLeftFloorMix = 0x0261FE0Du, kLeftFloorDefault = 987u;
constexpr uint32_t kLeftCrackleMix = 0x0A3DAB5Eu, kLeftCrackleDefault = 4242u;
constexpr uint32_t kRightFloorMix = 0x02629C44u, kRightFloorDefault = 988u;
constexpr uint32_t kRightCrackleMix = 0x0A3E4995u, kRightCrackleDefault = 4243u;

// Rows of the kick schemas, by position.
enum Row : size_t
{
    start, end, sweep, holdOrShape, decay, click, clickHz, drive, tone, sub, subDecay,
    gritFirst = 11,                       // generation 1
    noise = 11, noiseDecay, noiseHz, grit, // generations 2 and 3
    floorLevel, floorTone, floorLen, crackle, crackleLvl, width, crackleDecay, seed
};

// One channel of the third generation's floor and crackle; the same noise and formulas as the texture
// layer, run inside the kick's own loop.
struct FloorLayer
{
    FloorLayer (uint32_t floorSeed, uint32_t crackleSeed, double cutoff) : floorNoise (floorSeed), crackleNoise (crackleSeed)
    {
        lowPass1.lowPass (cutoff);
        lowPass2.lowPass (cutoff);
    }

    double floorAt (double gain, double envelope) noexcept
    {
        return lowPass2.process (lowPass1.process (kFloorDrive * floorNoise.bipolar())) * gain * envelope;
    }

    void maybeCrackle (double chance, double gain, double envelope) noexcept
    {
        if (crackleNoise.uniform() >= chance)
            return;
        const double size = crackleNoise.uniform();
        const double sign = crackleNoise.uniform();
        double amplitude = (kSmallestCrackle - std::log (1.0 - size)) * gain;
        if (sign < 0.5)
            amplitude = -amplitude;
        crackle += amplitude * envelope;
    }

    Random floorNoise, crackleNoise;
    Biquad lowPass1, lowPass2;
    double crackle = 0.0;
};
} // namespace

void renderClassicKick (const Sound& sound, std::vector<double>& L, std::vector<double>& R)
{
    const int generation = sound.version <= 1 ? 1 : (sound.version == 2 ? 2 : 3);
    const auto value = [&sound] (size_t row) { return static_cast<double> (sound.values[row]); };

    const double startHz = value (start), endHz = value (end);
    const double sweepTau = std::max (value (sweep) * 0.001, 0.0001);
    const double subLevel = value (sub);
    const double subTau = decayTau (value (subDecay));
    const double clickLevel = value (click);

    double holdSeconds = 0.0, plainTau = 0.0, driveGain = 0.0;
    ShapedDecay shaped (value (decay), generation == 1 ? 0.0 : value (holdOrShape));
    if (generation == 1)
    {
        holdSeconds = value (holdOrShape) * 0.001;
        plainTau = decayTau (value (decay));
        driveGain = 1.0 + 9.0 * value (drive);
    }
    else
    {
        driveGain = 1.0 + 4.0 * value (drive);
    }

    const double noiseLevel = generation == 1 ? 0.0 : value (noise);
    const double noiseTau = generation == 1 ? 0.0001 : decayTau (value (noiseDecay));
    const double seedValue = generation == 3 ? value (seed) : 0.0;

    Biquad clickBand, noiseBand, tone1, tone2;
    setFilter (clickBand, BiquadShape::bandPass, value (clickHz), kClickDivisor);
    if (generation > 1)
        setFilter (noiseBand, BiquadShape::bandPass, value (noiseHz), kNoiseDivisor);
    setFilter (tone1, BiquadShape::lowPass, value (tone), kToneDivisor);
    tone2 = tone1;

    const blocks::Drive shaper (driveGain);
    Grit gritStage (value (generation == 1 ? gritFirst : grit));
    Random kickNoise (generatorSeed (seedValue, kNoiseMix, kNoiseDefault));

    // Third generation: floor, crackle and width.
    const bool textured = generation == 3;
    const double floorGain = textured && value (floorLevel) > 0.0 ? std::pow (10.0, (50.0 * value (floorLevel) - 80.0) / 20.0) : 0.0;
    const double crackleGain = textured ? std::pow (10.0, (55.0 * value (crackleLvl) - 75.0) / 20.0) : 0.0;
    const double window = textured ? value (floorLen) * 0.001 : 0.0;
    const double crackleRate = textured ? value (crackle) : 0.0;
    const double chance = crackleRate / kRate;
    const double crackleFall = textured ? std::exp (-1.0 / (value (crackleDecay) * 0.001 * kRate)) : 0.0;
    const double widthValue = textured ? value (width) : 0.0;
    const bool wide = widthValue > 0.0;
    const double mixA = 1.0 - widthValue;
    const double mixB = std::sqrt (std::max (0.0, 1.0 - mixA * mixA));
    const double floorCutoff = textured ? value (floorTone) : 1000.0;

    FloorLayer left (generatorSeed (seedValue, kLeftFloorMix, kLeftFloorDefault),
                     generatorSeed (seedValue, kLeftCrackleMix, kLeftCrackleDefault), floorCutoff);
    FloorLayer right (generatorSeed (seedValue, kRightFloorMix, kRightFloorDefault),
                      generatorSeed (seedValue, kRightCrackleMix, kRightCrackleDefault), floorCutoff);

    L.assign (kModelLength, 0.0);
    if (wide)
        R.assign (kModelLength, 0.0);
    else
        R.clear();

    Decay sweepFall (sweepTau), holdFall (plainTau > 0.0 ? plainTau : 1.0, holdSeconds), subRise (kSubRiseSeconds),
        subFall (subTau), clickFall (kClickSeconds), noiseFall (noiseTau);

    blocks::ShapedWalk shapedWalk (shaped, 0.0);

    double phase = 0.0;
    for (size_t n = 0; n < kModelLength; ++n)
    {
        const double t = static_cast<double> (n) / kRate;

        const double f = endHz + (startHz - endHz) * sweepFall.at (n);
        phase += kTwoPi * f / kRate;
        const double w = kickNoise.bipolar();
        const double fade = fadeIn (t, kFadeInSeconds);

        double amplitude = 0.0;
        if (generation == 1)
            amplitude = t < holdSeconds ? 1.0 : holdFall.at (n);
        else
            amplitude = shapedWalk.at (n, t);

        const double subLayer = subLevel * (1.0 - subRise.at (n)) * subFall.at (n);
        const double body = (amplitude + subLayer) * math::sine (phase) * fade;
        const double clickPart = 2.0 * clickLevel * clickBand.process (w) * clickFall.at (n);

        double x = body + clickPart;
        if (generation > 1)
            x += 1.5 * noiseLevel * noiseBand.process (w) * noiseFall.at (n) * fade;

        const double kick = tone2.process (tone1.process (shaper (x)));

        if (! textured)
        {
            L[n] = gritStage.process (0, static_cast<long> (n), kick);
            continue;
        }

        double floorLeft = 0.0, floorRight = 0.0;
        if (t < window)
        {
            double envelope = 1.0;
            if (t < kFloorFadeSeconds)
                envelope = t / kFloorFadeSeconds;
            else if (t > 2.0 * window / 3.0)
                envelope = (window - t) / (window / 3.0);

            floorLeft = left.floorAt (floorGain, envelope);
            if (crackleRate > 0.0)
                left.maybeCrackle (chance, crackleGain, envelope);
            if (wide)
            {
                floorRight = right.floorAt (floorGain, envelope);
                if (crackleRate > 0.0)
                    right.maybeCrackle (chance, crackleGain, envelope);
            }
        }

        const double textureLeft = floorLeft + left.crackle;
        L[n] = gritStage.process (0, static_cast<long> (n), kick + textureLeft);
        if (wide)
            R[n] = gritStage.process (1, static_cast<long> (n), kick + mixA * textureLeft + mixB * (floorRight + right.crackle));

        left.crackle *= crackleFall;
        right.crackle *= crackleFall;
    }
}
} // namespace drum
