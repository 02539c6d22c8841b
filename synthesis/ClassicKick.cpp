#include "synthesis/ClassicKick.h"

#include "synthesis/AudibleEnd.h"
#include "synthesis/DrumMath.h"
#include "synthesis/FilterBound.h"
#include "synthesis/Finishing.h"
#include "synthesis/SynthBlocks.h"
#include "synthesis/TextureLayer.h"

#include <algorithm>
#include <array>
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
using math::kTwoPi;

namespace kick
{
constexpr double kFadeInSeconds = 0.0003;
constexpr double kSubRiseSeconds = 0.008;
constexpr double kClickSeconds = 0.0035;
constexpr double kClickDivisor = 1.8; // Q 0.9
constexpr double kNoiseDivisor = 1.6; // Q 0.8
constexpr size_t kPassSamples = 240;  // samples per stage pass

// The kick noise's seed: mixed with the scrambled recipe seed, or fixed when the seed is 0 (and always
// in the first two generations, which have no seed).
constexpr uint32_t kNoiseMix = 0x02FAA51Eu, kNoiseDefault = 1234u;

// Rows of the kick schemas, by position.
enum Row : size_t
{
    start,
    end,
    sweep,
    holdOrShape,
    decay,
    click,
    clickHz,
    drive,
    tone,
    sub,
    subDecay,
    gritFirst = 11, // generation 1
    noise = 11,
    noiseDecay,
    noiseHz,
    grit, // generations 2 and 3
    floorLevel,
    floorTone,
    floorLen,
    crackle,
    crackleLvl,
    width,
    crackleDecay,
    seed
};
} // namespace kick
} // namespace

void renderClassicKick (const Sound& sound, std::vector<double>& L, std::vector<double>& R, KickLength length)
{
    using namespace kick;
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
    setFilter (tone1, BiquadShape::lowPass, value (tone), kButterworthDivisor);
    tone2 = tone1;

    const blocks::Drive shaper (driveGain);
    Grit gritStage (value (generation == 1 ? gritFirst : grit));
    // The lane width the generators refill with, chosen once for the render.
    const simd::InstructionSet lanes = simd::activeInstructionSet();
    Random kickNoise (generatorSeed (seedValue, kNoiseMix, kNoiseDefault), lanes);

    // Third generation: the texture layer's floor, crackle and width, run inside this loop. Its seven
    // values follow "floor" in the schema in texture-row order; the earlier generations carry none.
    const bool textured = generation == 3;
    std::array<float, 7> textureValues {};
    if (textured)
        std::copy_n (sound.values.begin() + floorLevel, textureValues.size(), textureValues.begin());
    TextureLayer texture (textureValues.data(), seedValue, lanes);
    const double window = texture.windowSeconds();
    const bool wide = textured && texture.wide();
    const double mixA = texture.leftShare(), mixB = texture.sideShare();

    L.assign (kModelLength, 0.0);
    if (wide)
        R.assign (kModelLength, 0.0);
    else
        R.clear();

    Decay sweepFall (sweepTau), holdFall (plainTau > 0.0 ? plainTau : 1.0, holdSeconds), subRise (kSubRiseSeconds),
        subFall (subTau), clickFall (kClickSeconds), noiseFall (noiseTau);

    blocks::ShapedWalk shapedWalk (shaped, 0.0);

    // A block at a time, one stage after the other: the voice, the drive, the tone low-passes, then
    // texture and grit. Each stage keeps its own state and draws its own generator in sample order, so
    // the samples are those of a sample-by-sample loop; the short loops let samples overlap.
    // For the audible length: the largest size each band-passed noise can reach (its noise stays within
    // +-1 and the filter starts at rest), and the envelopes of the last sample made, which only fall from there.
    const double clickGain = blocks::gainBound (clickBand),
                 noiseGain = generation > 1 ? blocks::gainBound (noiseBand) : 0.0;
    double lastAmplitude = 1.0, lastSub = 1.0, lastClick = 1.0, lastNoise = 1.0, peak = 0.0;
    size_t end = kModelLength;

    double phase = 0.0;
    double stage[kPassSamples];
    for (size_t first = 0; first < end; first += kPassSamples)
    {
        const size_t count = std::min (kPassSamples, kModelLength - first);

        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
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

            const double subEnvelope = subFall.at (n);
            const double subLayer = subLevel * (1.0 - subRise.at (n)) * subEnvelope;
            const double body = (amplitude + subLayer) * math::sine (phase) * fade;
            const double clickEnvelope = clickFall.at (n);
            const double clickPart = 2.0 * clickLevel * clickBand.process (w) * clickEnvelope;

            double x = body + clickPart;
            if (generation > 1)
            {
                const double noiseEnvelope = noiseFall.at (n);
                x += 1.5 * noiseLevel * noiseBand.process (w) * noiseEnvelope * fade;
                lastNoise = noiseEnvelope;
            }
            stage[i] = x;
            lastAmplitude = amplitude;
            lastSub = subEnvelope;
            lastClick = clickEnvelope;
        }

        for (size_t i = 0; i < count; ++i)
            stage[i] = shaper (stage[i]);
        for (size_t i = 0; i < count; ++i)
            stage[i] = tone2.process (tone1.process (stage[i]));

        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            const double kick = stage[i];
            if (! textured)
            {
                L[n] = gritStage.process (0, static_cast<long> (n), kick);
                continue;
            }

            // The window is judged on the time itself here, not on a whole number of samples.
            const double t = static_cast<double> (n) / kRate;
            const auto layer = texture.next (t < window, t);
            L[n] = gritStage.process (0, static_cast<long> (n), kick + layer.left);
            if (wide)
                R[n] = gritStage.process (1, static_cast<long> (n), kick + mixA * layer.left + mixB * layer.right);
        }

        if (length == KickLength::whole || end < kModelLength)
            continue;
        for (size_t n = first; n < first + count; ++n)
            peak = std::max ({ peak, std::abs (L[n]), wide ? std::abs (R[n]) : 0.0 });

        // A bound on every later sample, stage by stage: the voice's envelopes only fall, |sine| <= 1 and the
        // fade-in <= 1; |tanh x| <= |x| and <= 1; each low-pass adds its own ringing to at most its gain times
        // its input; outside the texture's window only its crackles ring on; grit rounds to a multiple of
        // 1 / quantum, so adds at most half of one, and gives 0 below that half.
        const size_t next = first + count;
        if (textured && static_cast<double> (next) / kRate < window)
            continue;
        using blocks::kRoundingRoom;
        const double voice = kRoundingRoom * (lastAmplitude + std::abs (subLevel) * lastSub +
                                              2.0 * std::abs (clickLevel) * clickGain * lastClick +
                                              1.5 * std::abs (noiseLevel) * noiseGain * lastNoise);
        const double toned = blocks::pairBound (tone1, tone2, blocks::driveBound (shaper, voice));
        const double crackle = textured ? texture.ringingBound() : 0.0;
        double out = kRoundingRoom * (toned + crackle * std::max (1.0, std::abs (mixA) + std::abs (mixB)));
        if (gritStage.active)
            out = out * gritStage.quantum < 0.5 ? 0.0 : out + 0.5 / gritStage.quantum;
        if (kRoundingRoom * out < peak * kFinishTailShare)
            end = std::min (kModelLength, next + kFinishTailKept + kPassSamples); // the kept tail, and grit's hold
    }
}
} // namespace drum
