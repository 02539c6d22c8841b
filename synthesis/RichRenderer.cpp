#include "synthesis/RichRenderer.h"

#include "synthesis/DrumMathPair.h"
#include "synthesis/Finishing.h"
#include "synthesis/RichModes.h"
#include "synthesis/RichNoise.h"
#include "synthesis/RichNoisePair.h"
#include "synthesis/Texture.h"
#include "synthesis/WorkBuffers.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::applyGrit;
using blocks::Decay;
using blocks::fadeIn;
using blocks::generatorSeed;
using blocks::kModelLength;
using blocks::kRate;
using blocks::Random;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFadeInSeconds = 0.0003;
constexpr double kRoomBaseMs[4] = { 11.3, 15.7, 19.1, 23.9 };
constexpr double kShortestRoomDecay = 0.01;
constexpr size_t kBlock = 240;   // samples per stage pass: 5 ms, and 500 blocks to a render

constexpr uint32_t kLeftNoiseMix = 0x04D4ABE7u, kLeftNoiseDefault = 2001u;
constexpr uint32_t kRightNoiseMix = 0x04D54A1Eu, kRightNoiseDefault = 2002u;
constexpr uint32_t kTimingMix = 0x04D5E855u, kTimingDefault = 2003u;

// The two output low-passes of one channel, after the drive.
struct Output
{
    Biquad lowPass1, lowPass2;

    double filter (double driven) noexcept { return lowPass2.process (lowPass1.process (driven)); }
};
} // namespace

namespace rich
{
void Room::prepare (double size, double decayMs, double toneHz)
{
    damping = std::exp (-kTwoPi * toneHz / kRate);
    const double decay = std::max (decayMs * 0.001, kShortestRoomDecay);
    for (size_t j = 0; j < 4; ++j)
    {
        // A line longer than the render would only ever give back silence: it is kept to the render's
        // length, which sounds the same and bounds the memory a sound made in code can ask for.
        const double samples = size * kRoomBaseMs[j] * 0.001 * kRate;
        auto n = samples < static_cast<double> (kModelLength) ? static_cast<size_t> (std::max (0.0, samples)) : kModelLength;
        if (n < 2)
            n = 1;
        length[j] = n;
        gain[j] = std::pow (10.0, -3.0 * (static_cast<double> (n) / kRate) / decay);
        lines[j].assign (n, 0.0);
        index[j] = 0;
        state[j] = 0.0;
    }
}

void Room::process (double input, double amount, double& left, double* right) noexcept
{
    alignas (16) double y[4];
    for (size_t j = 0; j < 4; ++j)
        y[j] = lines[j][index[j]];
    const double mix = -0.5 * (y[0] + y[1] + y[2] + y[3]);

    // The damped feedback of lines 0-1 and 2-3, a pair at a time.
    const auto mixed = math::pairOf (mix), kept = math::pairOf (damping), passed = math::pairOf (1.0 - damping);
    for (size_t j = 0; j < 4; j += 2)
    {
        const auto s = (math::loadPair (&y[j]) + mixed) * passed + math::loadPair (&state[j]) * kept;
        math::storePair (&state[j], s);
        const auto written = s * math::loadPair (&gain[j]) + input;
        lines[j][index[j]] = written[0];
        lines[j + 1][index[j + 1]] = written[1];
    }

    left += (y[0] + y[1]) * amount * 0.5;
    if (right != nullptr)
        *right += (y[2] + y[3]) * amount * 0.5;

    for (size_t j = 0; j < 4; ++j)
        if (++index[j] == length[j])
            index[j] = 0;
}
} // namespace rich

juce::AudioBuffer<float> renderRich (const Sound& sound, double)
{
    if (sound.values.size() != specs (sound.kind, sound.version).size())
        return {};

    const SoundValues values (sound);
    const double seedValue = values["seed"];
    const double coreWidth = values["coreWidth"];
    const bool stereo = coreWidth > 0.0;

    auto& work = blocks::threadWorkBuffers();
    auto& L = work.left;
    auto& R = work.right;
    L.assign (kModelLength, 0.0);
    if (stereo)
        R.assign (kModelLength, 0.0);
    else
        R.clear();
    Random leftNoise (generatorSeed (seedValue, kLeftNoiseMix, kLeftNoiseDefault));
    Random rightNoise (generatorSeed (seedValue, kRightNoiseMix, kRightNoiseDefault));
    Random timing (generatorSeed (seedValue, kTimingMix, kTimingDefault));

    rich::ModeBank modes (values, sound.version);

    const rich::NoiseSettings noise (values);
    const auto template_ = rich::NoiseChain::make (values, noise);
    auto leftChain = template_;
    rich::NoiseChainPair chains (template_, template_);   // both channels of a stereo sound
    const auto schedule = rich::BurstSchedule::build (values, timing);
    const double lastStart = schedule.lastLeft();

    const double roomAmount = values["room"];
    rich::Room room;
    if (roomAmount > 0.0)
        room.prepare (values["roomSize"], values["roomDecay"], values["roomTone"]);

    const blocks::Drive shaper (1.0 + 4.0 * values["drive"]);
    Output leftOut, rightOut;
    leftOut.lowPass1.lowPass (values["lp"]);
    leftOut.lowPass2 = leftOut.lowPass1;
    rightOut = leftOut;

    const double rightShare = 1.0 - coreWidth;
    const double rightSide = std::sqrt (std::max (0.0, 1.0 - rightShare * rightShare));

    Decay sweepFall (std::max (values["sweep"] * 0.001, 0.0001)), attackFall (noise.attackTau);
    rich::BurstEnvelope burstsLeft (schedule.left, schedule, noise), burstsRight (schedule.right, schedule, noise);
    rich::TailEnvelope tailEnvelope (schedule, noise);

    // The sound is made a block at a time, one stage after the other over the whole block: each stage
    // keeps its own state and draws its own generators in sample order, so every sample comes out as it
    // would one at a time, while the short stage loops let the processor work on several samples at once.
    struct Stage
    {
        double t[kBlock], fade[kBlock], modal[kBlock], rattle[kBlock], tonal[kBlock], tail[kBlock], attack[kBlock];
        rich::BurstEnvelope::Value left[kBlock], right[kBlock];
        double outLeft[kBlock], outRight[kBlock];
    } stage;

    for (size_t first = 0; first < kModelLength; first += kBlock)
    {
        const size_t count = std::min (kBlock, kModelLength - first);

        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            stage.t[i] = static_cast<double> (n) / kRate;
            stage.fade[i] = fadeIn (stage.t[i], kFadeInSeconds);
            stage.modal[i] = modes.modalSum (n, sweepFall.at (n));
            stage.rattle[i] = modes.rattle();
        }

        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            stage.left[i] = burstsLeft.at (n, stage.t[i]);
            if (stereo)
                stage.right[i] = burstsRight.at (n, stage.t[i]);
            stage.tail[i] = tailEnvelope.at (n, stage.t[i]);
            stage.attack[i] = attackFall.at (n);
        }

        for (size_t i = 0; i < count; ++i)
            stage.tonal[i] = modes.tonal (stage.modal[i], stage.fade[i], stage.left[i].value, first + i);

        for (size_t i = 0; i < count; ++i)
        {
            const auto& envLeft = stage.left[i];
            const double xLeft = leftNoise.bipolar();
            if (stereo)
            {
                const auto& envRight = stage.right[i];
                const double xRight = xLeft * rightShare + rightNoise.bipolar() * rightSide;
                const math::Double2 x { xLeft, xRight }, e { envLeft.value, envRight.value };
                const math::Double2 b { noise.tailOn ? envLeft.body : 0.0, noise.tailOn ? envRight.body : 0.0 };
                const auto out = chains.step (noise, x, e, b, stage.t[i], stage.fade[i], stage.rattle[i], stage.tail[i],
                                              lastStart, stage.attack[i]);
                stage.outLeft[i] = stage.tonal[i] + out[0];
                stage.outRight[i] = stage.tonal[i] + out[1];
            }
            else
            {
                stage.outLeft[i] = stage.tonal[i]
                                   + leftChain.step (noise, xLeft, envLeft.value, noise.tailOn ? envLeft.body : 0.0, stage.t[i],
                                                     stage.fade[i], stage.rattle[i], stage.tail[i], lastStart, stage.attack[i]);
                stage.outRight[i] = 0.0;
            }
        }

        if (roomAmount > 0.0)
            for (size_t i = 0; i < count; ++i)
            {
                double& left = stage.outLeft[i];
                double& right = stage.outRight[i];
                room.process (stereo ? (left + right) / 2.0 : left, roomAmount, left, stereo ? &right : nullptr);
            }

        // The drive has no memory: its samples are independent and overlap; the low-passes follow.
        for (size_t i = 0; i < count; ++i)
            stage.outLeft[i] = shaper (stage.outLeft[i]);
        for (size_t i = 0; i < count; ++i)
            L[first + i] = leftOut.filter (stage.outLeft[i]);
        if (stereo)
        {
            for (size_t i = 0; i < count; ++i)
                stage.outRight[i] = shaper (stage.outRight[i]);
            for (size_t i = 0; i < count; ++i)
                R[first + i] = rightOut.filter (stage.outRight[i]);
        }
    }

    const auto texture = values.texture();
    addTexture (L, R, texture.data(), kRate, values.seed());

    applyGrit (L, R, values["grit"]);

    return finish (L, R);
}
} // namespace drum
