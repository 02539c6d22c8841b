#include "synthesis/RichNoiseBlock.h"

#include "synthesis/DrumMathLanes.h"

namespace drum::rich
{
namespace
{
using math::Double2;
using math::Double4;

// Two biquad pairs in one vector: lanes 0-1 the first pair, 2-3 the second.
struct BiquadQuad
{
    Double4 b0, b1, b2, a1, a2, z1, z2;

    __attribute__ ((always_inline)) KELVO_WIDE_TARGET static Double4 join (Double2 low, Double2 high) noexcept
    {
        return Double4 { low[0], low[1], high[0], high[1] };
    }

    __attribute__ ((always_inline)) KELVO_WIDE_TARGET static BiquadQuad of (const BiquadPair& low,
                                                                            const BiquadPair& high) noexcept
    {
        return { join (low.b0, high.b0), join (low.b1, high.b1), join (low.b2, high.b2), join (low.a1, high.a1),
                 join (low.a2, high.a2), join (low.z1, high.z1), join (low.z2, high.z2) };
    }

    __attribute__ ((always_inline)) KELVO_WIDE_TARGET void keep (BiquadPair& low, BiquadPair& high) const noexcept
    {
        low.z1 = Double2 { z1[0], z1[1] };
        low.z2 = Double2 { z2[0], z2[1] };
        high.z1 = Double2 { z1[2], z1[3] };
        high.z2 = Double2 { z2[2], z2[3] };
    }

    __attribute__ ((always_inline)) KELVO_WIDE_TARGET Double4 process (Double4 x) noexcept
    {
        const Double4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

KELVO_WIDE Double2 low (Double4 v) noexcept { return Double2 { v[0], v[1] }; }
KELVO_WIDE Double2 high (Double4 v) noexcept { return Double2 { v[2], v[3] }; }

// The rest of a wide step, from the first high-pass's output, the peaks' sum and the click.
__attribute__ ((always_inline)) inline void writeStep (NoiseChainPair& chains, const NoiseSettings& s,
                                                       const NoiseBlockInput& in, size_t i, Double2 band,
                                                       Double2 peakSum, Double2 click, double* outLeft,
                                                       double* outRight) noexcept
{
    const Double2 e { in.left[i].value, in.right[i].value };
    const Double2 b { s.tailOn ? in.left[i].body : 0.0, s.tailOn ? in.right[i].body : 0.0 };
    const auto out = chains.finishStep (s, band, peakSum, click, e, b, in.t[i], in.fade[i], in.rattle[i], in.tail[i],
                                        in.lastStart, in.attackFall[i]);
    outLeft[i] = out[0];
    outRight[i] = out[1];
}

void runPlain (NoiseChainPair& chains, const NoiseSettings& s, const NoiseBlockInput& in, size_t count, double* outLeft,
               double* outRight) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        const Double2 x { in.xLeft[i], in.xRight[i] }, e { in.left[i].value, in.right[i].value };
        const Double2 b { s.tailOn ? in.left[i].body : 0.0, s.tailOn ? in.right[i].body : 0.0 };
        const auto out = chains.step (s, x, e, b, in.t[i], in.fade[i], in.rattle[i], in.tail[i], in.lastStart,
                                      in.attackFall[i]);
        outLeft[i] = out[0];
        outRight[i] = out[1];
    }
}

// The peaks whose gain is 0 or below run as well: only their own, unheard, lanes see it.
KELVO_WIDE_TARGET void runWide (NoiseChainPair& chains, const NoiseSettings& s, const NoiseBlockInput& in, size_t count,
                                double* outLeft, double* outRight) noexcept
{
    auto peaks01 = BiquadQuad::of (chains.peaks[0], chains.peaks[1]);
    auto peaks23 = BiquadQuad::of (chains.peaks[2], chains.peaks[3]);
    auto bandAndClick = BiquadQuad::of (chains.highPass1, chains.attackBand);
    const bool on[4] = { s.peakGain[0] > 0.0, s.peakGain[1] > 0.0, s.peakGain[2] > 0.0, s.peakGain[3] > 0.0 };
    for (size_t i = 0; i < count; ++i)
    {
        const Double4 x { in.xLeft[i], in.xRight[i], in.xLeft[i], in.xRight[i] };
        const Double4 y01 = peaks01.process (x), y23 = peaks23.process (x), first = bandAndClick.process (x);
        const Double2 y[4] = { low (y01), high (y01), low (y23), high (y23) };
        Double2 peakSum = simd::splat<simd::Double2> (0.0);
        for (size_t k = 0; k < 4; ++k)
            if (on[k])
                peakSum += s.peakGain[k] * y[k];
        writeStep (chains, s, in, i, low (first), peakSum, high (first), outLeft, outRight);
    }
    peaks01.keep (chains.peaks[0], chains.peaks[1]);
    peaks23.keep (chains.peaks[2], chains.peaks[3]);
    bandAndClick.keep (chains.highPass1, chains.attackBand);
}
} // namespace

void runNoisePair (NoiseChainPair& chains, const NoiseSettings& settings, const NoiseBlockInput& in, size_t count,
                   double* outLeft, double* outRight, bool wide) noexcept
{
    if (wide && simd::wideLanes())
        runWide (chains, settings, in, count, outLeft, outRight);
    else
        runPlain (chains, settings, in, count, outLeft, outRight);
}
} // namespace drum::rich
