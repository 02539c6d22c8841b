#include "processor/RoomReverb.h"
#include "processor/ReverbLineSteps.h"
#include "processor/WideFloat.h"

// The network's lines eight wide: runLines with lines 0 to 3 in the low half of one vector and
// lines 4 to 7 in the high half, every operation the one runLines does on each group of four.

namespace
{
using wide::Float8;
using wide::Int8;

KELVO_WIDE Float8 join (vec::Float4 low, vec::Float4 high)
{
    Float8 v;
    std::memcpy (&v, &low, sizeof low);
    std::memcpy (reinterpret_cast<char*> (&v) + sizeof low, &high, sizeof high);
    return v;
}

KELVO_WIDE vec::Float4 lowHalf (Float8 v)
{
    vec::Float4 h;
    std::memcpy (&h, &v, sizeof h);
    return h;
}

KELVO_WIDE vec::Float4 highHalf (Float8 v)
{
    vec::Float4 h;
    std::memcpy (&h, reinterpret_cast<const char*> (&v) + sizeof h, sizeof h);
    return h;
}

// The value of every line at its own frame: frames hold kNumLines floats, line l at offset l.
KELVO_WIDE Float8 gather (const float* lines, Int8 frames)
{
    const Int8 at = (frames << 3) + Int8 { 0, 1, 2, 3, 4, 5, 6, 7 };
    return Float8 { lines[at[0]], lines[at[1]], lines[at[2]], lines[at[3]],
                    lines[at[4]], lines[at[5]], lines[at[6]], lines[at[7]] };
}
} // namespace

__attribute__ ((target ("avx2"))) void RoomReverb::runLinesWide (const float* inLeft, const float* inRight,
                                                                 const float* spreads, float* left, float* right,
                                                                 int numSamples, const BlockConstants& k,
                                                                 Lines& modCos, Lines& modSin)
{
    static_assert (kNumLines == 8, "one line per lane");
    const Float8 rotCos = wide::load (rotationCos), rotSin = wide::load (rotationSin);
    const Float8 base = wide::load (baseLength), gain = wide::load (k.lineGain);
    const Float8 longest = wide::load (longestDelay);
    float* const lines = network.data();

    Float8 c = join (modCos.low, modCos.high), s = join (modSin.low, modSin.high);
    Float8 state = join (damping.low, damping.high);

    for (int i = 0; i < numSamples; ++i)
    {
        const float p = spreads[i];
        Int8 j0, j1;
        Float8 frac;
        reverb::readPositions (c, s, rotCos, rotSin, base, longest, k.depth, p, lineWrite, lineStride, j0, j1, frac);
        const Float8 v0 = gather (lines, j0), v1 = gather (lines, j1);
        state += (v0 + (v1 - v0) * frac - state) * k.dampingFactor;

        // Householder feedback, as runLines forms it.
        const vec::Float4 pairs = lowHalf (state) + highHalf (state);
        const float sum = (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
        const float mean = 0.25f * sum;
        const float yL = inLeft[i], yR = inRight[i];
        const Float8 injection = { 0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR,
                                   0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR };
        const Float8 fed = gain * (state - mean) + injection;
        wide::store (lines + (size_t) lineWrite * kNumLines, wide::abs (fed) < kMaxLineValue ? fed : wide::splat (0.0f));
        if (++lineWrite == lineStride)
            lineWrite = 0;

        reverb::writeOutputs (pairs, k.outputGain, left, right, i);
    }

    modCos = { lowHalf (c), highHalf (c) };
    modSin = { lowHalf (s), highHalf (s) };
    damping = { lowHalf (state), highHalf (state) };
}
