/*
 * Renders the hat block by block: a first loop fills arrays with the square cluster, noise,
 * envelope and click, then each channel's filters, drive and output low-passes run over those
 * arrays. A stereo block steps both channels as one vector pair and then returns the filter states
 * to the two plain channels, where the bound for the early stop reads them. Phases, filter states,
 * decays and the frame's generators carry over from block to block, so blocks must be made in
 * order and without gaps.
 */
#include "synthesis/ClassicHat.h"

#include "synthesis/BiquadSection.h"
#include "synthesis/FilterBound.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
using blocks::Decay;
using blocks::fadeIn;
using blocks::kRate;
using blocks::setFilter;
using blocks::ShapedDecay;

namespace hat
{
// Positions in the sound's value list, read by index and not by name, so the order here must match
// the schema's.
enum Row : size_t
{
    pitch,
    metal,
    noise,
    bpHz,
    bpQ,
    hp,
    decay,
    shape,
    click,
    drive,
    lp
};

constexpr double kFadeInSeconds = 0.0002;
constexpr double kClickSeconds = 0.0015;
constexpr double kShapedFloorSeconds = 0.00001;

struct Channel
{
    Biquad bandPass, highPass1, highPass2, out1, out2;

    // The signal the drive takes: noise and metal through the band and high-passes under the envelope,
    // plus the click.
    double beforeDrive (double noiseSample, double noiseLevel, double metalSample, double gain,
                        double clickGain) noexcept
    {
        // The noise level is applied here, while the metal sample arrives already scaled. The
        // envelope multiplies the filtered result, so it also fades the filters' own ringing,
        // which the early-end bound relies on.
        const double h = highPass2.process (
            highPass1.process (bandPass.process (noiseLevel * noiseSample + metalSample)));
        return h * gain + clickGain * noiseSample;
    }

    double afterDrive (double driven) noexcept { return out2.process (out1.process (driven)); }
};

// Both channels of a stereo sound side by side, lane 0 left and lane 1 right; each lane the sums of
// Channel.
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

    math::Double2 beforeDrive (math::Double2 noiseSample, double noiseLevel, double metalSample, double gain,
                               double clickGain) noexcept
    {
        const math::Double2 h = highPass2.process (
            highPass1.process (bandPass.process (noiseLevel * noiseSample + metalSample)));
        return h * gain + clickGain * noiseSample;
    }

    math::Double2 afterDrive (math::Double2 driven) noexcept { return out2.process (out1.process (driven)); }
};

// One block: the voice's square cluster, noise, envelope and click, then each channel's stages.
struct StagePass
{
    // Scratch for one block, filled before either stage method runs; a count above kNoisyBlock
    // would run past it.
    double metal[kNoisyBlock], noiseLeft[kNoisyBlock], noiseRight[kNoisyBlock], gain[kNoisyBlock], click[kNoisyBlock];

    void channel (Channel& c, double noiseLevel, const double* noise, const blocks::Drive& shaper, double* out,
                  size_t count) noexcept
    {
        channelStages (
            c, [&] (size_t i) { return c.beforeDrive (noise[i], noiseLevel, metal[i], gain[i], click[i]); }, shaper,
            out, count);
    }

    void channels (Channel& l, Channel& r, double noiseLevel, const blocks::Drive& shaper, double* outLeft,
                   double* outRight, size_t count) noexcept
    {
        // The pair is a copy of both channels' coefficients and states, stepped for this block
        // alone.
        ChannelPair p (l, r);
        channelStagesPair (
            p,
            [&] (size_t i) {
                return p.beforeDrive (math::Double2 { noiseLeft[i], noiseRight[i] }, noiseLevel, metal[i], gain[i],
                                      click[i]);
            },
            shaper, outLeft, outRight, count);
        // Without this the next block would start from the old states, and the output bound would
        // read them too.
        p.keep (l, r);
    }
};
} // namespace hat
} // namespace

void renderClassicHat (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R,
                       blocks::AudibleEnd* audible)
{
    using namespace hat;
    const auto value = [&sound] (size_t row) { return static_cast<double> (sound.values[row]); };

    double increments[6], phases[6] = {};
    // Each step is the fraction of a cycle per sample: at pitch 1 and 48 kHz the first partial
    // moves 205.3 / 48000, about 0.0043.
    for (int i = 0; i < 6; ++i)
        increments[i] = value (pitch) * kMetalPartialsHz[i] / kRate;

    const double metalLevel = value (metal), noiseLevel = value (noise), clickLevel = value (click);
    const ShapedDecay envelope (value (decay), value (shape), kShapedFloorSeconds);
    const blocks::Drive shaper (1.0 + 4.0 * value (drive));

    Channel left;
    setFilter (left.bandPass, BiquadShape::bandPass, value (bpHz), 2.0 * value (bpQ));
    setFilter (left.highPass1, BiquadShape::highPass, value (hp), kButterworthDivisor);
    left.highPass2 = left.highPass1;
    setFilter (left.out1, BiquadShape::lowPass, value (lp), kButterworthDivisor);
    left.out2 = left.out1;
    // Copied once every filter is set, so both channels share coefficients and start from the same
    // resting state.
    Channel right = left;

    Decay clickFall (kClickSeconds);
    blocks::ShapedWalk envelopeWalk (envelope, 0.0);

    // The caller's sizing of R decides this: an empty R means mono, otherwise R must be as long as
    // L.
    const bool stereo = ! R.empty();

    // For an early end: the squares stay within +-1 and the noise within the frame's bound, so the band
    // and high-passes, started at rest, give out at most their gains times their sum; the envelope and
    // the click only fall.
    const double noisePeak = frame.noisePeak (stereo);
    // With noise 0.8, metal 0.5 and a noise peak of 1, the filters take at most 1.3, which is then
    // multiplied by the three gains.
    const double filteredPeak = (std::abs (noiseLevel) * noisePeak + std::abs (metalLevel)) *
                                blocks::gainBound (left.bandPass) * blocks::gainBound (left.highPass1) *
                                blocks::gainBound (left.highPass2);

    const auto modelBound = [&] (double t)
    {
        // The click skips the filters, so its term has the noise peak but no filter gain. The
        // fade-in is left out because it can only lower the voice.
        const double voice = filteredPeak * blocks::decayBound (t, 0.0, envelope.tau, envelope.power) +
                             std::abs (clickLevel) * noisePeak * blocks::decayBound (t, 0.0, kClickSeconds);
        const double driven = blocks::driveBound (shaper, voice);
        // Levels and envelopes are common to both channels, so one drive bound serves either side.
        // The channels are captured by reference, so their low-pass states are those at the time
        // of the call.
        return outputBound (left, right, stereo, [driven] (bool) { return driven; });
    };

    NoisyEnd stop (audible, L.size());
    StagePass pass;
    for (size_t first = 0; stop.makes (first); first += kNoisyBlock)
    {
        // Shortens the last block when the length of L is not a multiple of the block size.
        const size_t count = std::min (kNoisyBlock, L.size() - first);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t n = first + i;
            const double t = static_cast<double> (n) / kRate;

            double squares = 0.0;
            for (int k = 0; k < 6; ++k)
            {
                phases[k] += increments[k];
                // A phase of 1.003 wraps to 0.003, and one of -0.2 wraps to 0.8, so falling phases
                // stay in range as well.
                if (phases[k] >= 1.0 || phases[k] < 0.0) // the floor is 0 otherwise: skip the call
                    phases[k] -= std::floor (phases[k]);
                squares += phases[k] < 0.5 ? 1.0 : -1.0;
            }
            // The six squares sum to between -6 and 6, so dividing by 6 keeps the cluster within
            // the metal level; four high and two low give a third of it.
            pass.metal[i] = metalLevel * squares / 6.0;

            pass.noiseLeft[i] = frame.noiseA.bipolar();
            pass.gain[i] = envelopeWalk.at (n, t) * fadeIn (t, kFadeInSeconds);
            pass.click[i] = clickLevel * clickFall.at (n);
            // In mono noise C is not drawn and noiseRight stays unset, which is fine because the
            // mono path reads only noiseLeft.
            if (stereo)
                pass.noiseRight[i] = frame.rightNoise (pass.noiseLeft[i]);
        }

        if (stereo)
            pass.channels (left, right, noiseLevel, shaper, &L[first], &R[first], count);
        else
            pass.channel (left, noiseLevel, pass.noiseLeft, shaper, &L[first], count);

        // Has to follow the channel stages: it takes the samples just written and bounds what
        // comes later from the filter states they left.
        stop.made (L, R, first, count, modelBound);
    }
}
} // namespace drum
