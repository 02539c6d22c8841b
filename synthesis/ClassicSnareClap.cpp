/*
 * Renders the snare and the clap block by block. For each block a sample loop first fills the
 * noise, the noise gains and the part both channels share; the filters, the drive and the output
 * low-passes then run over it, one channel alone or left and right together as two lanes. Filter
 * states live in the voice's two channels between blocks, and the early-end check reads them after
 * each block, so a block's stages must be finished and their states handed back before that check
 * runs.
 */
#include "synthesis/ClassicSnareClap.h"

#include "synthesis/BiquadSection.h"
#include "synthesis/DrumMath.h"
#include "synthesis/FilterBound.h"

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
using blocks::kRate;
using blocks::Random;
using blocks::setFilter;
using blocks::ShapedDecay;
using math::kTwoPi;

// One block: the voice's noise, noise gains and what both channels share, then each channel's stages.
struct SnareClapPass
{
    // Nothing is cleared between blocks, so just the first `count` entries are valid. The right
    // noise is written for stereo sounds alone, and the right gain by the stereo clap alone; the
    // snare passes its one gain for both sides.
    double noiseLeft[kNoisyBlock], noiseRight[kNoisyBlock], gain[kNoisyBlock], gainRight[kNoisyBlock],
        shared[kNoisyBlock];

    // One channel's stages from its noise and noise gain plus the shared body and click, into `out`.
    template <typename Channel>
    void channel (Channel& c, const double* noise, const double* noiseGain, const blocks::Drive& shaper, double* out,
                  size_t count) noexcept
    {
        // Both voices' channels offer beforeDrive with the same three arguments, so this template
        // serves either: the second is the snare's noise gain or the clap's burst envelope, the
        // third whatever the channels share.
        channelStages (
            c, [&] (size_t i) { return c.beforeDrive (noise[i], noiseGain[i], shared[i]); }, shaper, out, count);
    }

    // Both channels of a stereo sound at once through their pair, each lane the stages of channel().
    template <typename ChannelPair, typename Channel>
    void channels (Channel& l, Channel& r, const double* gainLeft, const double* gainRightSide,
                   const blocks::Drive& shaper, double* outLeft, double* outRight, size_t count) noexcept
    {
        // The pair works on copies of both channels' filters. Without keep() at the end, the next
        // block would start from the states of this block's beginning and the filtered signal
        // would jump at the block border.
        ChannelPair p (l, r);
        channelStagesPair (
            p,
            [&] (size_t i)
            {
                return p.beforeDrive (math::Double2 { noiseLeft[i], noiseRight[i] },
                                      math::Double2 { gainLeft[i], gainRightSide[i] }, shared[i]);
            },
            shaper, outLeft, outRight, count);
        p.keep (l, r);
    }
};

namespace snare
{
// Each name is an index into sound.values, counted from 0, so the order here must be that of the
// stored values. Inserting or moving a name makes every later parameter read a different value.
enum Row : size_t
{
    tone,
    ratio,
    mode2,
    drop,
    sweep,
    body,
    bodyDecay,
    noise,
    noiseHP,
    noiseLP,
    noiseDecay,
    noiseShape,
    click,
    clickHz,
    drive,
    lp
};

constexpr double kFadeInSeconds = 0.0003;
// A drop of 1 starts the sweep at 1 + 1.5 = 2.5 times the tone frequency.
constexpr double kDropRange = 1.5;
constexpr double kClickSeconds = 0.003;
constexpr double kClickDivisor = 1.8; // Q 0.9
constexpr double kShapedFloorSeconds = 0.00001;

// One channel's noise path and output filters.
struct Channel
{
    // The second high-pass and the second output low-pass are copies of the first, in series with
    // it, which doubles the slope of each.
    Biquad highPass1, highPass2, lowPass, out1, out2;

    // The signal the drive takes: the filtered noise at its gain plus the shared body and click.
    double beforeDrive (double noiseSample, double noiseGain, double shared) noexcept
    {
        // The gain is applied after the filters, so the envelope's shape is not smeared by them,
        // and the peak of the filtered noise can be bounded apart from the envelope.
        const double filtered = lowPass.process (highPass2.process (highPass1.process (noiseSample)));
        return noiseGain * filtered + shared;
    }

    // These low-passes come after the drive so that they also tame the overtones it adds.
    double afterDrive (double driven) noexcept { return out2.process (out1.process (driven)); }
};

// Both channels side by side, lane 0 left and lane 1 right; each lane the sums of Channel.
struct ChannelPair
{
    BiquadPair highPass1, highPass2, lowPass, out1, out2;

    ChannelPair (const Channel& l, const Channel& r) noexcept
            : highPass1 (BiquadPair::of (l.highPass1, r.highPass1)),
              highPass2 (BiquadPair::of (l.highPass2, r.highPass2)), lowPass (BiquadPair::of (l.lowPass, r.lowPass)),
              out1 (BiquadPair::of (l.out1, r.out1)), out2 (BiquadPair::of (l.out2, r.out2))
    {
    }

    // Hands the states back to the channels, whose output low-passes the early end bounds.
    void keep (Channel& l, Channel& r) const noexcept
    {
        // All five states have to go back, not just the output ones the bound reads: the next
        // block's pair is built from these channels again.
        highPass1.keep (l.highPass1, r.highPass1);
        highPass2.keep (l.highPass2, r.highPass2);
        lowPass.keep (l.lowPass, r.lowPass);
        out1.keep (l.out1, r.out1);
        out2.keep (l.out2, r.out2);
    }

    math::Double2 beforeDrive (math::Double2 noiseSample, math::Double2 noiseGain, double shared) noexcept
    {
        const math::Double2 filtered = lowPass.process (highPass2.process (highPass1.process (noiseSample)));
        // The shared value is one number added to both lanes, so the body and click stay in the
        // centre of the stereo image.
        return noiseGain * filtered + shared;
    }

    math::Double2 afterDrive (math::Double2 driven) noexcept { return out2.process (out1.process (driven)); }
};
} // namespace snare

namespace clap
{
// Indexes sound.values as the snare's rows do, but for the clap's own layout; a row number from
// one list means something else in the other.
enum Row : size_t
{
    bursts,
    spacing,
    jitter,
    burstDecay,
    bpHz,
    bpQ,
    tail,
    tailDecay,
    hp,
    body,
    bodyHz,
    drive,
    lp
};

// Timing and offsets each have their own generator, so the number of draws for one never shifts
// the numbers the other gets.
constexpr uint32_t kTimingMix = 0x001328A9u, kTimingDefault = 31u;
constexpr uint32_t kOffsetMix = 0x0013C6E0u, kOffsetDefault = 32u;
constexpr double kRightSpreadSeconds = 0.0012;
constexpr double kBurstRampSeconds = 0.0002;
constexpr double kBodyRampSeconds = 0.0005;
constexpr double kBodyShare = 0.4; // the body decays with 0.4 times the tail's time constant

struct Channel
{
    Biquad bandPass, highPass1, highPass2, out1, out2;

    // The signal the drive takes: the filtered noise under its envelope plus the body.
    double beforeDrive (double noiseSample, double envelope, double bodySample) noexcept
    {
        const double filtered = highPass2.process (highPass1.process (bandPass.process (noiseSample)));
        // The factor 2 is counted again in the render's noise peak; change both together, or the
        // early end rests on too small a bound.
        return 2.0 * envelope * filtered + bodySample;
    }

    double afterDrive (double driven) noexcept { return out2.process (out1.process (driven)); }
};

// Both channels side by side, lane 0 left and lane 1 right; each lane the sums of Channel.
struct ChannelPair
{
    BiquadPair bandPass, highPass1, highPass2, out1, out2;

    ChannelPair (const Channel& l, const Channel& r) noexcept
            : bandPass (BiquadPair::of (l.bandPass, r.bandPass)), highPass1 (BiquadPair::of (l.highPass1, r.highPass1)),
              highPass2 (BiquadPair::of (l.highPass2, r.highPass2)), out1 (BiquadPair::of (l.out1, r.out1)),
              out2 (BiquadPair::of (l.out2, r.out2))
    {
    }

    // Hands the states back to the channels, whose output low-passes the early end bounds.
    void keep (Channel& l, Channel& r) const noexcept
    {
        bandPass.keep (l.bandPass, r.bandPass);
        highPass1.keep (l.highPass1, r.highPass1);
        highPass2.keep (l.highPass2, r.highPass2);
        out1.keep (l.out1, r.out1);
        out2.keep (l.out2, r.out2);
    }

    math::Double2 beforeDrive (math::Double2 noiseSample, math::Double2 envelope, double bodySample) noexcept
    {
        const math::Double2 filtered = highPass2.process (highPass1.process (bandPass.process (noiseSample)));
        return 2.0 * envelope * filtered + bodySample;
    }

    math::Double2 afterDrive (math::Double2 driven) noexcept { return out2.process (out1.process (driven)); }
};

// One channel's burst train: the sum of the bursts started by sample n plus, from the last start on,
// the tail.
class Envelope
{
public:
    // burstCount must lie in 1 to 6, since the last used start is looked up at burstCount - 1;
    // clapSchedule gives 2 to 6. The tail's decay is counted from that last start.
    Envelope (const std::array<double, 6>& startTimes, int burstCount, double burstTau, double tailLevelValue,
              double tailTau)
            : starts (startTimes), count (burstCount), tailLevel (tailLevelValue),
              tail (tailTau, startTimes[static_cast<size_t> (burstCount - 1)])
    {
        // Unused entries get a decay as well, but at() stops at `count` and never reads them.
        for (size_t k = 0; k < 6; ++k)
            bursts[k] = Decay (burstTau, starts[k]);
    }

    // `n` and `t` must name the same moment, t = n / kRate: the decays go by the sample number,
    // the starts and ramps by seconds.
    double at (size_t n, double t) noexcept
    {
        double sum = 0.0;
        for (size_t k = 0; k < static_cast<size_t> (count); ++k)
        {
            // This skips one burst instead of ending the loop, because the right channel's starts
            // are shifted one by one and need not be in rising order.
            if (t < starts[k])
                continue;
            // The short ramp lets each burst rise from zero, so it adds no step of its own while
            // earlier bursts are still sounding.
            sum += bursts[k].at (n) * fadeIn (t - starts[k], kBurstRampSeconds);
        }
        if (t >= starts[static_cast<size_t> (count - 1)])
            sum += tailLevel * tail.at (n);
        return sum;
    }

private:
    std::array<double, 6> starts;
    int count;
    double tailLevel;
    std::array<Decay, 6> bursts;
    Decay tail;
};
} // namespace clap
} // namespace

// L must already have its full length, because the loop takes its size from it; an empty R means
// mono, and otherwise R must be at least as long as L.
void renderClassicSnare (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                         blocks::AudibleEnd* audible)
{
    using namespace snare;
    const auto value = [&sound] (size_t row) { return static_cast<double> (sound.values[row]); };

    const double toneHz = value (tone), ratioValue = value (ratio), mode2Level = value (mode2);
    const double dropAmount = kDropRange * value (drop);
    // Milliseconds become seconds, and the floor of 0.1 ms keeps a sweep of 0 from giving a time
    // constant of zero.
    const double sweepTau = std::max (value (sweep) * 0.001, 0.0001);
    const double bodyLevel = value (body);
    // Since 6.91 is about ln 1000, an exponential fall reaches roughly a thousandth after
    // bodyDecay milliseconds: 200 ms gives a time constant of about 28.9 ms.
    const double bodyTau = value (bodyDecay) * 0.001 / 6.91; // the schema keeps it at 30 ms or more
    const double noiseGain = 1.5 * value (noise);
    const ShapedDecay noiseEnvelope (value (noiseDecay), value (noiseShape), kShapedFloorSeconds);
    const double clickLevel = value (click);
    const blocks::Drive shaper (1.0 + 4.0 * value (drive));

    Channel left;
    setFilter (left.highPass1, BiquadShape::highPass, value (noiseHP), kButterworthDivisor);
    left.highPass2 = left.highPass1;
    setFilter (left.lowPass, BiquadShape::lowPass, value (noiseLP), kButterworthDivisor);
    setFilter (left.out1, BiquadShape::lowPass, value (lp), kButterworthDivisor);
    left.out2 = left.out1;
    // Copied before any sample has run, so both channels have the same coefficients and start at
    // rest; from here on each keeps its own states.
    Channel right = left;

    Biquad clickBand;
    setFilter (clickBand, BiquadShape::bandPass, value (clickHz), kClickDivisor);

    Decay sweepFall (sweepTau), bodyFall (bodyTau), clickFall (kClickSeconds);
    blocks::ShapedWalk noiseWalk (noiseEnvelope, 0.0);

    const bool stereo = ! R.empty();

    // For an early end: each noise path and the click band start at rest and take noise of bounded size,
    // so never give out more than their gains times it; the sines stay within +-1 and the fade-in within 1.
    const double noisePeak = frame.noisePeak (stereo) * blocks::gainBound (left.highPass1) *
                             blocks::gainBound (left.highPass2) * blocks::gainBound (left.lowPass);
    const double clickPeak = 2.0 * std::abs (clickLevel) * blocks::gainBound (clickBand);
    // The bound on the two sines after their normalising division. A second mode of 0.5 gives 1.5
    // / 1.5, so the body level itself; a negative one of -0.5 would give 1.5 / 0.5, three times
    // that.
    const double bodyPeak = std::abs (bodyLevel) * (1.0 + std::abs (mode2Level)) / std::abs (1.0 + mode2Level);

    // Bounds what the channels can still give out from time t on. The sizes of body, click and
    // noise are added as if they all peaked together, then taken through the drive and the output
    // filters' present states.
    const auto modelBound = [&] (double t)
    {
        const double voice = bodyPeak * blocks::decayBound (t, 0.0, bodyTau) +
                             clickPeak * blocks::decayBound (t, 0.0, kClickSeconds) +
                             std::abs (noiseGain) * noisePeak *
                                 blocks::decayBound (t, 0.0, noiseEnvelope.tau, noiseEnvelope.power);
        const double driven = blocks::driveBound (shaper, voice);
        // The snare's noise gain is the same on both sides, so one driven bound serves either
        // channel.
        return outputBound (left, right, stereo, [driven] (bool) { return driven; });
    };

    NoisyEnd stop (audible, L.size());
    // The phases are summed step by step because the frequency changes with each sample;
    // multiplying the current frequency by the time would bend the pitch wrongly.
    double phase1 = 0.0, phase2 = 0.0;
    SnareClapPass pass;
    for (size_t first = 0; stop.makes (first); first += kNoisyBlock)
    {
        // The last block is cut short when the length is not a whole number of blocks.
        const size_t count = std::min (kNoisyBlock, L.size() - first);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            const double t = static_cast<double> (n) / kRate;
            const double fade = fadeIn (t, kFadeInSeconds);
            // With a tone of 200 Hz and a drop of 1 this starts at 500 Hz and falls towards 200
            // Hz. The second mode follows the same sweep at its ratio.
            const double f = toneHz * (1.0 + dropAmount * sweepFall.at (n));
            phase1 += kTwoPi * f / kRate;
            phase2 += kTwoPi * f * ratioValue / kRate;

            // Dividing by 1 + mode2Level keeps the sum of both sines within the body level when
            // that mode is zero or above.
            const double bodySample = (math::sine (phase1) + mode2Level * math::sine (phase2)) * bodyLevel /
                                      (1.0 + mode2Level) * bodyFall.at (n) * fade;

            pass.noiseLeft[i] = frame.noiseA.bipolar();
            pass.gain[i] = noiseGain * (noiseWalk.at (n, t) * fade);
            // The band-pass runs on every sample and the decay is applied behind it, so the
            // filter's ringing is cut by the decay too.
            const double clickSample = 2.0 * clickLevel * clickBand.process (frame.noiseB.bipolar()) * clickFall.at (n);
            pass.shared[i] = bodySample + clickSample;
            if (stereo)
                pass.noiseRight[i] = frame.rightNoise (pass.noiseLeft[i]);
        }

        if (stereo)
            pass.channels<ChannelPair> (left, right, pass.gain, pass.gain, shaper, &L[first], &R[first], count);
        else
            pass.channel (left, pass.noiseLeft, pass.gain, shaper, &L[first], count);

        // The bound reads the output filters of `left` and `right`, so this has to follow the
        // stages above.
        stop.made (L, R, first, count, modelBound);
    }
}

ClapSchedule clapSchedule (double bursts, double spacingMs, double jitter, double coreWidth, double seedValue,
                           simd::InstructionSet lanes)
{
    using namespace clap;
    ClapSchedule schedule;
    schedule.count = static_cast<int> (std::clamp (std::round (bursts), 2.0, 6.0));

    Random timing (generatorSeed (seedValue, kTimingMix, kTimingDefault), lanes);
    Random offsets (generatorSeed (seedValue, kOffsetMix, kOffsetDefault), lanes);

    // The first burst stays at 0 s. With 10 ms spacing and a jitter of 0.2 each gap is 10 ms times
    // 0.9 to 1.1, so 9 to 11 ms, and gaps add up, so one draw moves all later bursts.
    for (int k = 1; k < schedule.count; ++k)
        schedule.left[k] = schedule.left[k - 1] + ((timing.uniform() - 0.5) * jitter + 1.0) * spacingMs * 0.001;
    // A draw of 0.25 at width 1 gives -0.6 ms: a burst at 12 ms moves to 11.4 ms, while the first
    // is held at 0 instead of starting before the sound. Width 0 leaves the right equal to the
    // left.
    for (int k = 0; k < schedule.count; ++k)
        schedule.right[k] = std::max (0.0, schedule.left[k] +
                                               (2.0 * offsets.uniform() - 1.0) * kRightSpreadSeconds * coreWidth);
    return schedule;
}

void renderClassicClap (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                        blocks::AudibleEnd* audible)
{
    using namespace clap;
    const auto value = [&sound] (size_t row) { return static_cast<double> (sound.values[row]); };

    const auto schedule = clapSchedule (value (bursts), value (spacing), value (jitter), frame.coreWidth,
                                        frame.seedValue, frame.lanes);
    const double burstTau = std::max (value (burstDecay) * 0.001, 0.0001);
    const double tailLevel = value (tail);
    const double tailTau = decayTau (value (tailDecay));
    // A tail decay of 300 ms gives 0.4 * 0.3 / 6.91, a time constant of about 17.4 ms; the floor
    // covers a decay of 0.
    const double bodyTau = std::max (kBodyShare * value (tailDecay) * 0.001 / 6.91, 0.0001);
    const double bodyLevel = value (body);
    const double bodyHzValue = value (bodyHz);
    const blocks::Drive shaper (1.0 + 4.0 * value (drive));

    Channel left;
    // The divisor is twice the Q, as with the snare click's 1.8 for Q 0.9.
    setFilter (left.bandPass, BiquadShape::bandPass, value (bpHz), 2.0 * value (bpQ));
    setFilter (left.highPass1, BiquadShape::highPass, value (hp), kButterworthDivisor);
    left.highPass2 = left.highPass1;
    setFilter (left.out1, BiquadShape::lowPass, value (lp), kButterworthDivisor);
    left.out2 = left.out1;
    Channel right = left;

    Envelope envelopeLeft (schedule.left, schedule.count, burstTau, tailLevel, tailTau);
    Envelope envelopeRight (schedule.right, schedule.count, burstTau, tailLevel, tailTau);
    Decay bodyFall (bodyTau);

    const bool stereo = ! R.empty();

    // For an early end: each noise path starts at rest and takes noise of bounded size; every burst and
    // the tail only fall once the last burst has started, and the body's sine stays within +-1.
    const double noisePeak = 2.0 * frame.noisePeak (stereo) * blocks::gainBound (left.bandPass) *
                             blocks::gainBound (left.highPass1) * blocks::gainBound (left.highPass2);
    // Adds up the tail and all used bursts at their full size. The start ramps are left out, as
    // they can only make a burst smaller.
    const auto envelopeBound = [&] (const std::array<double, 6>& starts, double t)
    {
        double sum = std::abs (tailLevel) *
                     blocks::decayBound (t, starts[static_cast<size_t> (schedule.count - 1)], tailTau);
        for (size_t k = 0; k < static_cast<size_t> (schedule.count); ++k)
            sum += blocks::decayBound (t, starts[k], burstTau);
        return sum;
    };

    // Unlike the snare's, this bound differs per channel, because each side has its own start
    // times; the body is the same for both.
    const auto modelBound = [&] (double t)
    {
        const double body = std::abs (bodyLevel) * blocks::decayBound (t, 0.0, bodyTau);
        return outputBound (
            left, right, stereo,
            [&] (bool rightChannel)
            {
                return blocks::driveBound (
                    shaper, noisePeak * envelopeBound (rightChannel ? schedule.right : schedule.left, t) + body);
            });
    };

    NoisyEnd stop (audible, L.size());
    SnareClapPass pass;
    for (size_t first = 0; stop.makes (first); first += kNoisyBlock)
    {
        const size_t count = std::min (kNoisyBlock, L.size() - first);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            const double t = static_cast<double> (n) / kRate;
            // The body's frequency is constant, so its phase comes straight from the time and
            // needs no running sum.
            pass.shared[i] = bodyLevel * math::sine (kTwoPi * bodyHzValue * t) * bodyFall.at (n) *
                             fadeIn (t, kBodyRampSeconds);
            pass.noiseLeft[i] = frame.noiseA.bipolar();
            pass.gain[i] = envelopeLeft.at (n, t);
            if (stereo)
            {
                // Left and right bursts start at different times, so the right side needs its own
                // envelope; a mono clap never evaluates it.
                pass.gainRight[i] = envelopeRight.at (n, t);
                pass.noiseRight[i] = frame.rightNoise (pass.noiseLeft[i]);
            }
        }

        if (stereo)
            pass.channels<ChannelPair> (left, right, pass.gain, pass.gainRight, shaper, &L[first], &R[first], count);
        else
            pass.channel (left, pass.noiseLeft, pass.gain, shaper, &L[first], count);

        stop.made (L, R, first, count, modelBound);
    }
}
} // namespace drum
