// Four-lane values pass only between functions inlined into the AVX2 runner; the compiler reports such
// warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/RichNoiseBlock.h"

#include "synthesis/DrumMathLanes.h"

namespace drum::rich
{
namespace
{
using math::Double2;
using math::Double4;

// Two biquad pairs in one vector: lanes 0-1 the first pair, 2-3 the second.
using BiquadQuad = BiquadSection<Double4>;

// Both chains over the block: `front (x, band, peakSum, click)` runs the stages that take the noise
// itself (the first high-pass, the peaks and the click's band-pass), the chains finish the rest.
template <typename Front>
[[gnu::always_inline]] inline void runBlock (NoiseChainPair& chains, const NoiseSettings& s, const NoiseBlockInput& in,
                                             size_t count, double* outLeft, double* outRight, Front&& front) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        Double2 band, peakSum, click;
        front (Double2 { in.xLeft[i], in.xRight[i] }, band, peakSum, click);
        const Double2 e { in.left[i].value, in.right[i].value };
        const Double2 b { s.tailOn ? in.left[i].body : 0.0, s.tailOn ? in.right[i].body : 0.0 };
        const auto out = chains.finishStep (s, band, peakSum, click, e, b, in.t[i], in.fade[i], in.rattle[i],
                                            in.tail[i], in.lastStart, in.attackFall[i]);
        outLeft[i] = out[0];
        outRight[i] = out[1];
    }
}

// The first stages in the chains' own pairs of lanes, the peaks whose gain is 0 or below left out.
void runPairs (NoiseChainPair& chains, const NoiseSettings& s, const NoiseBlockInput& in, size_t count, double* outLeft,
               double* outRight) noexcept
{
    const auto front = [&](Double2 x, Double2 & band, Double2 & peakSum, Double2 & click)
        __attribute__ ((always_inline))
    {
        peakSum = Double2 {};
        for (size_t k = 0; k < 4; ++k)
            if (s.peakGain[k] > 0.0)
                peakSum += s.peakGain[k] * chains.peaks[k].process (x);
        band = chains.highPass1.process (x);
        click = chains.attackBand.process (x);
    };
    runBlock (chains, s, in, count, outLeft, outRight, front);
}

// The four peaks two to a vector and the first high-pass beside the click's band-pass. The peaks whose
// gain is 0 or below run as well: only their own, unheard, lanes see it.
KELVO_WIDE_TARGET void runQuads (NoiseChainPair& chains, const NoiseSettings& s, const NoiseBlockInput& in,
                                 size_t count, double* outLeft, double* outRight) noexcept
{
    auto peaks01 = BiquadQuad::of (chains.peaks[0], chains.peaks[1]);
    auto peaks23 = BiquadQuad::of (chains.peaks[2], chains.peaks[3]);
    auto bandAndClick = BiquadQuad::of (chains.highPass1, chains.attackBand);
    const bool on[4] = { s.peakGain[0] > 0.0, s.peakGain[1] > 0.0, s.peakGain[2] > 0.0, s.peakGain[3] > 0.0 };
    // No target of its own: inlined through runBlock, it compiles into this function's AVX2.
    const auto front = [&](Double2 x, Double2 & band, Double2 & peakSum, Double2 & click)
        __attribute__ ((always_inline))
    {
        const Double4 both = simd::join (x, x);
        const Double4 y01 = peaks01.process (both), y23 = peaks23.process (both), first = bandAndClick.process (both);
        const Double2 y[4] = { simd::lowHalf (y01), simd::highHalf (y01), simd::lowHalf (y23), simd::highHalf (y23) };
        peakSum = Double2 {};
        for (size_t k = 0; k < 4; ++k)
            if (on[k])
                peakSum += s.peakGain[k] * y[k];
        band = simd::lowHalf (first);
        click = simd::highHalf (first);
    };
    runBlock (chains, s, in, count, outLeft, outRight, front);
    peaks01.keep (chains.peaks[0], chains.peaks[1]);
    peaks23.keep (chains.peaks[2], chains.peaks[3]);
    bandAndClick.keep (chains.highPass1, chains.attackBand);
}
} // namespace

void runNoisePair (NoiseChainPair& chains, const NoiseSettings& settings, const NoiseBlockInput& in, size_t count,
                   double* outLeft, double* outRight, simd::InstructionSet lanes) noexcept
{
    if (simd::runsWide (lanes))
        runQuads (chains, settings, in, count, outLeft, outRight);
    else
        runPairs (chains, settings, in, count, outLeft, outRight);
}
} // namespace drum::rich
