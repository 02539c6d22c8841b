#include "synthesis/RichRenderer.h"

#include "synthesis/AudibleEnd.h"
#include "synthesis/BiquadSection.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/FilterBound.h"
#include "synthesis/Finishing.h"
#include "synthesis/RichBound.h"
#include "synthesis/RichBurstPair.h"
#include "synthesis/RichModes.h"
#include "synthesis/RichNoise.h"
#include "synthesis/RichNoiseBlock.h"
#include "synthesis/RichRoomAhead.h"
#include "synthesis/Texture.h"
#include "synthesis/TextureAhead.h"
#include "synthesis/WorkBuffers.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
using math::kTwoPi;

constexpr double kRichFadeInSeconds = 0.0003;
constexpr double kRoomBaseMs[4] = { 11.3, 15.7, 19.1, 23.9 };
constexpr double kShortestRoomDecay = 0.01;
// The room's bound holds while the damping leaves its one-poles well away from a pole at 1 (the tone
// keeps it below 0.88).
constexpr double kLargestBoundedDamping = 0.99;
constexpr size_t kBlock = 240;        // samples per stage pass: 5 ms, and 500 blocks to a render
constexpr size_t kBlocksPerCheck = 2; // how often the early end is judged: its room bound reads every line

constexpr uint32_t kRichLeftNoiseMix = 0x04D4ABE7u, kRichLeftNoiseDefault = 2001u;
constexpr uint32_t kRichRightNoiseMix = 0x04D54A1Eu, kRichRightNoiseDefault = 2002u;
constexpr uint32_t kRichTimingMix = 0x04D5E855u, kRichTimingDefault = 2003u;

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
        auto n = samples < static_cast<double> (kModelLength) ? static_cast<size_t> (std::max (0.0, samples))
                                                              : kModelLength;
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
    const auto mixed = simd::splat<simd::Double2> (mix), kept = simd::splat<simd::Double2> (damping),
               passed = simd::splat<simd::Double2> (1.0 - damping);
    for (size_t j = 0; j < 4; j += 2)
    {
        const auto s = (simd::load<simd::Double2> (&y[j]) + mixed) * passed +
                       simd::load<simd::Double2> (&state[j]) * kept;
        simd::store (&state[j], s);
        const auto written = s * simd::load<simd::Double2> (&gain[j]) + input;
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

void Room::process (const double* input, double amount, double* left, double* right, size_t count) noexcept
{
    const auto kept = simd::splat<simd::Double2> (damping), passed = simd::splat<simd::Double2> (1.0 - damping);
    const auto gain01 = simd::load<simd::Double2> (&gain[0]), gain23 = simd::load<simd::Double2> (&gain[2]);
    auto state01 = simd::load<simd::Double2> (&state[0]), state23 = simd::load<simd::Double2> (&state[2]);
    while (count > 0)
    {
        // Within a run no line wraps, and every step reads a place no earlier step of the run wrote.
        size_t run = count;
        for (size_t j = 0; j < 4; ++j)
            run = std::min (run, length[j] - index[j]);
        double* const l0 = lines[0].data() + index[0];
        double* const l1 = lines[1].data() + index[1];
        double* const l2 = lines[2].data() + index[2];
        double* const l3 = lines[3].data() + index[3];
        for (size_t i = 0; i < run; ++i)
        {
            const double y0 = l0[i], y1 = l1[i], y2 = l2[i], y3 = l3[i];
            const auto mixed = simd::splat<simd::Double2> (-0.5 * (y0 + y1 + y2 + y3));
            state01 = (math::Double2 { y0, y1 } + mixed) * passed + state01 * kept;
            state23 = (math::Double2 { y2, y3 } + mixed) * passed + state23 * kept;
            const auto written01 = state01 * gain01 + input[i], written23 = state23 * gain23 + input[i];
            l0[i] = written01[0];
            l1[i] = written01[1];
            l2[i] = written23[0];
            l3[i] = written23[1];
            left[i] += (y0 + y1) * amount * 0.5;
            if (right != nullptr)
                right[i] += (y2 + y3) * amount * 0.5;
        }
        for (size_t j = 0; j < 4; ++j)
        {
            index[j] += run;
            if (index[j] == length[j])
                index[j] = 0;
        }
        input += run;
        left += run;
        if (right != nullptr)
            right += run;
        count -= run;
    }
    simd::store (&state[0], state01);
    simd::store (&state[2], state23);
}

double Room::outputBound (double inputRoot) const noexcept
{
    // An energy that never grows but by the input: E = the sum of squares of every sample the lines hold
    // plus P s^2 for each damping one-pole's state s, P = damping / (1 - damping). In one step each line
    // gives up its oldest sample y and the mix, y minus half their sum on every line, is a reflection:
    // the mixed v have the energy of the y. A one-pole s' = (1 - d) v + d s keeps
    // P s'^2 + s'^2 <= P s^2 + v^2 (the difference is d (v - s)^2). Each line then takes w = g s' + u,
    // and (g s' + u)^2 - s'^2 <= u^2 / (1 - g^2) for g < 1. So E grows by at most 4 u^2 / (1 - g^2) a
    // step, and every sample the lines will give back, held in E when it is read, has
    // y0^2 + y1^2 <= E: half their sum is at most sqrt (E / 2). Taking each gain a rounding room
    // larger leaves a margin in every step that the rounding of the loop stays far inside.
    using blocks::kRoundingRoom;
    const double loop = boundedLoop();
    if (! (loop < 1.0))
        return std::numeric_limits<double>::infinity();

    double held = 0.0;
    for (size_t j = 0; j < 4; ++j)
        for (const double y : lines[j])
            held += y * y;
    double filters = 0.0;
    for (const double s : state)
        filters += s * s;

    const double energy = held + damping / (1.0 - damping) * filters +
                          4.0 * inputRoot * inputRoot / (1.0 - loop * loop);
    return kRoundingRoom * std::sqrt (kRoundingRoom * energy / 2.0);
}

double Room::inputBound (double inputRoot) const noexcept
{
    // The same energy with nothing held: only the input's share.
    using blocks::kRoundingRoom;
    const double loop = boundedLoop();
    if (! (loop < 1.0))
        return std::numeric_limits<double>::infinity();
    return kRoundingRoom * std::sqrt (kRoundingRoom * 4.0 * inputRoot * inputRoot / (1.0 - loop * loop) / 2.0);
}

double Room::boundedLoop() const noexcept
{
    if (! (damping >= 0.0 && damping < kLargestBoundedDamping))
        return std::numeric_limits<double>::infinity();
    return blocks::kRoundingRoom * std::max ({ gain[0], gain[1], gain[2], gain[3] });
}
} // namespace rich

juce::AudioBuffer<float> renderRich (const Sound& sound, double, RichLength length, size_t* modelSamples)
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
    // The channels grow a block at a time as the model makes them: a model that stops early leaves the
    // rest of its length untouched.
    L.clear();
    R.clear();
    L.reserve (kModelLength);
    if (stereo)
        R.reserve (kModelLength);
    // The lane width every stage runs, chosen once for the render.
    const simd::InstructionSet lanes = simd::activeInstructionSet();
    Random leftNoise (generatorSeed (seedValue, kRichLeftNoiseMix, kRichLeftNoiseDefault), lanes);
    Random rightNoise (generatorSeed (seedValue, kRichRightNoiseMix, kRichRightNoiseDefault), lanes);
    Random timing (generatorSeed (seedValue, kRichTimingMix, kRichTimingDefault), lanes);

    rich::ModeBank modes (values, sound.version, lanes);

    const rich::NoiseSettings noise (values);
    const auto template_ = rich::NoiseChain::make (values, noise);
    auto leftChain = template_;
    rich::NoiseChainPair chains (template_, template_); // both channels of a stereo sound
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

    // The model may stop early once its bound, with the texture and grit still to come, proves the
    // finished tail over; that needs the texture's window ahead of time, made before the model. Without
    // an end to look for, nothing is made ahead: the texture then goes on afterwards.
    const auto texture = values.texture();
    const bool audibleOnly = length == RichLength::audible;
    TextureAhead textureAhead (work.textureLeft, work.textureRight, audibleOnly ? kModelLength : 0, texture.data(),
                               values.seed(), lanes);
    blocks::AudibleEnd audible (textureAhead, values["grit"]);
    rich::DryBound leftBound, rightBound;
    if (audibleOnly)
        rich::dryBounds (modes, template_, noise, schedule, 1.0,
                         blocks::kRoundingRoom * (std::abs (rightShare) + std::abs (rightSide)), leftBound, rightBound);
    size_t end = kModelLength;

    Decay sweepFall (std::max (values["sweep"] * 0.001, 0.0001)), attackFall (noise.attackTau);
    rich::BurstEnvelope burstsLeft (schedule.left, schedule, noise);
    rich::BurstEnvelopePair burstsBoth (schedule, noise); // both channels of a stereo sound
    rich::TailEnvelope tailEnvelope (schedule, noise);

    // A bound on every later model sample of either channel, stage by stage: the dry sound's falls; the
    // room's output from what it holds, its one-poles' states and the energy of the dry sound still to
    // come into it; then the drive (|tanh x| <= |x| and <= 1) and each output low-pass, which adds its
    // own ringing to at most its gain times what comes in.
    // The room's part is the closer of two bounds: the energy it holds now, and a run of its contents
    // on from an earlier moment, with the energy of the input since then.
    const double outputGain = audibleOnly ? blocks::impulseSum (leftOut.lowPass1) : 0.0;
    rich::RoomAhead roomAhead;
    const auto roomInput = [&] (size_t next)
    {
        return stereo ? 0.5 * (leftBound.energyRoot (next, kModelLength) + rightBound.energyRoot (next, kModelLength))
                      : leftBound.energyRoot (next, kModelLength);
    };
    const auto bound = [&] (size_t next, bool withRoom)
    {
        const double t = static_cast<double> (next) / kRate;
        double roomOut = 0.0;
        if (withRoom && roomAmount > 0.0)
            roomOut = roomAmount * std::min (room.outputBound (roomInput (next)),
                                             roomAhead.boundFrom (next, roomInput (roomAhead.origin())));
        using blocks::kRoundingRoom;
        double out = blocks::pairBound (leftOut.lowPass1, leftOut.lowPass2, outputGain, outputGain,
                                        blocks::driveBound (shaper, kRoundingRoom * (leftBound.at (t) + roomOut)));
        if (stereo)
            out = std::max (
                out, blocks::pairBound (rightOut.lowPass1, rightOut.lowPass2, outputGain, outputGain,
                                        blocks::driveBound (shaper, kRoundingRoom * (rightBound.at (t) + roomOut))));
        return out;
    };

    // The sound is made a block at a time, one stage after the other over the whole block: each stage
    // keeps its own state and draws its own generators in sample order, so every sample comes out as it
    // would one at a time, while the short stage loops let the processor work on several samples at once.
    struct Stage
    {
        double t[kBlock], fade[kBlock], sweep[kBlock], modal[kBlock], rattle[kBlock], gate[kBlock], tonal[kBlock],
            tail[kBlock], attack[kBlock];
        rich::BurstEnvelope::Value left[kBlock], right[kBlock];
        double xLeft[kBlock], xRight[kBlock], outLeft[kBlock], outRight[kBlock], roomIn[kBlock];
    } stage;

    for (size_t first = 0; first < end; first += kBlock)
    {
        const size_t count = std::min (kBlock, kModelLength - first);

        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            stage.t[i] = static_cast<double> (n) / kRate;
            stage.fade[i] = fadeIn (stage.t[i], kRichFadeInSeconds);
            stage.sweep[i] = sweepFall.at (n);
        }
        modes.modalSums (first, count, stage.sweep, stage.modal, stage.rattle);

        if (stereo)
            burstsBoth.block (first, count, stage.t, stage.left, stage.right);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            if (! stereo)
                stage.left[i] = burstsLeft.at (n, stage.t[i]);
            stage.tail[i] = tailEnvelope.at (n, stage.t[i]);
            stage.attack[i] = attackFall.at (n);
        }

        for (size_t i = 0; i < count; ++i)
            stage.gate[i] = stage.left[i].value;
        modes.tonal (first, count, stage.modal, stage.fade, stage.gate, stage.tonal);

        if (stereo)
        {
            for (size_t i = 0; i < count; ++i)
            {
                stage.xLeft[i] = leftNoise.bipolar();
                stage.xRight[i] = stage.xLeft[i] * rightShare + rightNoise.bipolar() * rightSide;
            }
            const rich::NoiseBlockInput in { stage.xLeft, stage.xRight, stage.left, stage.right,  stage.t,
                                             stage.fade,  stage.rattle, stage.tail, stage.attack, lastStart };
            rich::runNoisePair (chains, noise, in, count, stage.outLeft, stage.outRight, lanes);
            for (size_t i = 0; i < count; ++i)
            {
                stage.outLeft[i] += stage.tonal[i];
                stage.outRight[i] += stage.tonal[i];
            }
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
            {
                const auto& envLeft = stage.left[i];
                stage.outLeft[i] = stage.tonal[i] + leftChain.step (noise, leftNoise.bipolar(), envLeft.value,
                                                                    noise.tailOn ? envLeft.body : 0.0, stage.t[i],
                                                                    stage.fade[i], stage.rattle[i], stage.tail[i],
                                                                    lastStart, stage.attack[i]);
                stage.outRight[i] = 0.0;
            }
        }

        if (roomAmount > 0.0)
        {
            for (size_t i = 0; i < count; ++i)
                stage.roomIn[i] = stereo ? (stage.outLeft[i] + stage.outRight[i]) / 2.0 : stage.outLeft[i];
            room.process (stage.roomIn, roomAmount, stage.outLeft, stereo ? stage.outRight : nullptr, count);
        }

        // The drive has no memory: its samples are independent and overlap; the low-passes follow, the two
        // channels' side by side.
        L.resize (first + count);
        for (size_t i = 0; i < count; ++i)
            stage.outLeft[i] = shaper (stage.outLeft[i]);
        if (stereo)
        {
            R.resize (first + count);
            for (size_t i = 0; i < count; ++i)
                stage.outRight[i] = shaper (stage.outRight[i]);
            auto lowPass1 = BiquadPair::of (leftOut.lowPass1, rightOut.lowPass1);
            auto lowPass2 = BiquadPair::of (leftOut.lowPass2, rightOut.lowPass2);
            for (size_t i = 0; i < count; ++i)
            {
                const auto y = lowPass2.process (
                    lowPass1.process (math::Double2 { stage.outLeft[i], stage.outRight[i] }));
                L[first + i] = y[0];
                R[first + i] = y[1];
            }
            lowPass1.keep (leftOut.lowPass1, rightOut.lowPass1);
            lowPass2.keep (leftOut.lowPass2, rightOut.lowPass2);
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                L[first + i] = leftOut.filter (stage.outLeft[i]);
        }

        if (! audibleOnly || end < kModelLength)
            continue;
        audible.made (L, R, first, count);
        const size_t next = first + count;
        // The room's bound reads every line, and its run takes steps of its own: they are worked out only
        // once the rest allows an end, and the run starts again only once it is passed.
        if ((next / kBlock) % kBlocksPerCheck != 0 ||
            (roomAmount > 0.0 && audible.endFrom (next, bound (next, false)) == kModelLength))
            continue;
        if (roomAmount > 0.0 && roomAhead.passed (next))
            roomAhead.start (room, next);
        end = audible.endFrom (next, bound (next, true));
    }

    if (modelSamples != nullptr)
        *modelSamples = std::min ((end + kBlock - 1) / kBlock * kBlock, kModelLength);
    // Nothing from `end` on reaches the tail finishing keeps, nor moves its peak; the samples kept, and
    // the grit's holds among them, come from before it: texture, grit and finishing need go no further.
    if (end < kModelLength)
    {
        L.resize (end);
        if (stereo)
            R.resize (end);
    }
    if (! audibleOnly)
        addTexture (L, R, texture.data(), kRate, values.seed(), lanes);
    else
        textureAhead.lay (L, R);

    applyGrit (L, R, values["grit"]);

    return finish (L, R);
}
} // namespace drum
