/*
 * Turns one stereo pair of noise samples into one pair of voice samples, with the left channel in
 * lane 0 and the right in lane 1. The input feeds a first high-pass, up to four peaks and an
 * attack band side by side; finishStep then filters the high-passed part further, adds the peaks,
 * applies the envelopes and mixes in the click. The filters carry state between calls, so steps
 * must follow sample order, one per sample.
 */
#pragma once
#include "synthesis/BiquadPair.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/RichNoise.h"

namespace drum::rich
{
// The left and right noise chains of a stereo sound stepped together; lane by lane the same sums as
// NoiseChain::step, so each channel gets the same bits it would get alone.
struct NoiseChainPair
{
    NoiseChainPair (const NoiseChain& left, const NoiseChain& right) noexcept
            : highPass1 (BiquadPair::of (left.highPass1, right.highPass1)),
              highPass2 (BiquadPair::of (left.highPass2, right.highPass2)),
              lowPass1 (BiquadPair::of (left.lowPass1, right.lowPass1)),
              lowPass2 (BiquadPair::of (left.lowPass2, right.lowPass2)),
              peaks { BiquadPair::of (left.peaks[0], right.peaks[0]), BiquadPair::of (left.peaks[1], right.peaks[1]),
                      BiquadPair::of (left.peaks[2], right.peaks[2]), BiquadPair::of (left.peaks[3], right.peaks[3]) },
              attackBand (BiquadPair::of (left.attackBand, right.attackBand)),
              tail1 (BiquadPair::of (left.tail1, right.tail1)), tail2 (BiquadPair::of (left.tail2, right.tail2))
    {
    }

    math::Double2 step (const NoiseSettings& s, math::Double2 x, math::Double2 e, math::Double2 b, double t,
                        double fade, double rattle, double tail, double lastStart, double attackFall) noexcept
    {
        math::Double2 peakSum = simd::splat<simd::Double2> (0.0);
        // A peak with zero gain is not stepped at all, so its filter state stands still; the gains
        // must therefore stay the same for a whole render.
        for (size_t k = 0; k < 4; ++k)
            if (s.peakGain[k] > 0.0)
                peakSum += s.peakGain[k] * peaks[k].process (x);

        return finishStep (s, highPass1.process (x), peakSum, attackBand.process (x), e, b, t, fade, rattle, tail,
                           lastStart, attackFall);
    }

    // The rest of a step from the first high-pass's output, the peaks' sum and the click.
    __attribute__ ((always_inline)) math::Double2 finishStep (const NoiseSettings& s, math::Double2 band,
                                                              math::Double2 peakSum, math::Double2 click,
                                                              math::Double2 e, math::Double2 b, double t, double fade,
                                                              double rattle, double tail, double lastStart,
                                                              double attackFall) noexcept
    {
        // The peaks join after the second high-pass and the low-passes, so those filters do not
        // shape them.
        const math::Double2 shaped = lowPass2.process (lowPass1.process (highPass2.process (band))) + peakSum;

        math::Double2 voice;
        if (s.tailOn)
        {
            const math::Double2 tailSample = tail2.process (tail1.process (shaped));
            double swell = 1.0;
            if (s.tailSwell > 0.0 && t >= lastStart)
                swell = blocks::fadeIn (t - lastStart, s.tailSwell);
            // The tail takes over the body's share of the envelope: with e 0.8, b 0.5 and tail
            // 0.1, shaped is weighted 0.4 and tailSample 0.5 times tailLevel. Swell acts squared,
            // so 0.5 leaves a quarter.
            voice = (shaped * (e - b + tail) + tailSample * b * s.tailLevel * swell * swell) * s.noise;
        }
        else
        {
            voice = shaped * s.noise * e;
        }

        // The click bypasses the noise level and the rattle, which scale only the voice.
        return attackFall * 2.0 * s.attack * click * fade + voice * rattle;
    }

    BiquadPair highPass1, highPass2, lowPass1, lowPass2;
    BiquadPair peaks[4];
    BiquadPair attackBand, tail1, tail2;
};
} // namespace drum::rich
