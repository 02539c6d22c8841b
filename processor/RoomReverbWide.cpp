#include "processor/RoomReverb.h"
#include "processor/ReverbLineSteps.h"
#include "platform/simd/LaneMath.h"

// The network's lines eight wide: runLines with lines 0 to 3 in the low half of one vector and
// lines 4 to 7 in the high half, every operation the one runLines does on each group of four.

namespace
{
using simd::Float8;
using simd::Int8;
using simd::highHalf;
using simd::join;
using simd::lowHalf;
constexpr int kFrame = RoomReverb::kNumLines; // floats from one frame to the next

// The value of every line at its own frame: `at` holds each lane's frame as a float index into the
// network. Each line's whole frame is loaded and its own lane blended in, which costs far less than
// putting the eight floats together one by one.
KELVO_WIDE Float8 gather (const float* lines, const std::int32_t* at)
{
    Float8 v = simd::load<simd::Float8> (lines + at[0]);
    v = simd::shuffle<0, 9, 2, 3, 4, 5, 6, 7> (v, simd::load<simd::Float8> (lines + at[1]));
    v = simd::shuffle<0, 1, 10, 3, 4, 5, 6, 7> (v, simd::load<simd::Float8> (lines + at[2]));
    v = simd::shuffle<0, 1, 2, 11, 4, 5, 6, 7> (v, simd::load<simd::Float8> (lines + at[3]));
    v = simd::shuffle<0, 1, 2, 3, 12, 5, 6, 7> (v, simd::load<simd::Float8> (lines + at[4]));
    v = simd::shuffle<0, 1, 2, 3, 4, 13, 6, 7> (v, simd::load<simd::Float8> (lines + at[5]));
    v = simd::shuffle<0, 1, 2, 3, 4, 5, 14, 7> (v, simd::load<simd::Float8> (lines + at[6]));
    return simd::shuffle<0, 1, 2, 3, 4, 5, 6, 15> (v, simd::load<simd::Float8> (lines + at[7]));
}

// The interpolated read of every line: its two neighbouring frames weighed by the fraction.
KELVO_WIDE Float8 readLines (const float* lines, const std::int32_t* at, Float8 frac)
{
    const Float8 v0 = gather (lines, at), v1 = gather (lines + kFrame, at);
    return v0 + (v1 - v0) * frac;
}

// One sample of the network past its reads: damping, Householder feedback (as runLines forms it)
// with the input injected, the frame written, and the outputs.
struct Feedback
{
    Float8 gain;
    float dampingFactor, outputGain;
    int stride;
    float* lines;

    KELVO_WIDE void step (Float8 read, Float8& state, int& write, float yL, float yR, float* left, float* right,
                          int i) const
    {
        state += (read - state) * dampingFactor;
        const simd::Float4 pairs = lowHalf (state) + highHalf (state);
        const float sum = (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
        const float mean = 0.25f * sum;
        const Float8 injection = { 0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR,
                                   0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR };
        const Float8 fed = gain * (state - mean) + injection;
        const Float8 kept = simd::absLanes (fed) < RoomReverb::kMaxLineValue ? fed : simd::splat<simd::Float8> (0.0f);
        simd::store (lines + (size_t) write * kFrame, kept);
        if (write == 0)
            simd::store (lines + (size_t) stride * kFrame, kept);
        if (++write == stride)
            write = 0;
        reverb::writeOutputs (pairs, outputGain, left, right, i);
    }
};
} // namespace

KELVO_WIDE_TARGET void RoomReverb::runLinesWide (const float* inLeft, const float* inRight, const float* spreads,
                                                 float* left, float* right, int numSamples, const BlockConstants& k,
                                                 Lines& modCos, Lines& modSin)
{
    static_assert (kNumLines == 8, "one line per lane");
    const Float8 rotCos = simd::load<simd::Float8> (rotationCos), rotSin = simd::load<simd::Float8> (rotationSin);
    const Float8 base = simd::load<simd::Float8> (baseLength), gain = simd::load<simd::Float8> (k.lineGain);
    const Float8 longest = simd::load<simd::Float8> (longestDelay);
    float* const lines = network.data();
    const int runStart = lineWrite, stride = lineStride;

    // The read positions hang on the modulators, the spread and the write index only, never on what
    // the lines hold: they are all worked out first, as the float index of each line's frame.
    alignas (32) std::int32_t at[kRun][kNumLines];
    alignas (32) float fracs[kRun][kNumLines];
    Float8 c = join (modCos.low, modCos.high), s = join (modSin.low, modSin.high);
    // Lanes where a read would fall on a frame this run has already written: sample i has written the
    // i frames from the run's start, so a read's frame must lie at least i frames ahead of that start
    // around the ring, its next frame too (hence not the last before the start).
    Int8 overtaken {}, sample {};
    const Int8 lastAhead = Int8 {} + (stride - 2);
    for (int i = 0, w = runStart; i < numSamples; ++i)
    {
        Int8 j0, j1;
        Float8 frac;
        reverb::readPositions (c, s, rotCos, rotSin, base, longest, k.depth, spreads[i], w, stride, j0, j1, frac);
        Int8 ahead = j0 - runStart;
        ahead = ahead < 0 ? ahead + stride : ahead;
        overtaken |= (ahead < sample) | (ahead > lastAhead);
        sample += 1;
        j0 <<= 3;
        std::memcpy (at[i], &j0, sizeof j0);
        simd::store (fracs[i], frac);
        if (++w == stride)
            w = 0;
    }

    // Where no read sees this run's writes (every line longer than the run, the usual case), all the
    // reads come before the feedback loop, which then carries only the damping from one sample on.
    const bool readAhead = simd::noLaneSet (overtaken);
    alignas (32) float reads[kRun][kNumLines];
    if (readAhead)
    {
        // Nothing is written while these reads run, and every line's read mostly moves on by exactly
        // one frame a sample: then this sample's frames are the last sample's next frames, already read.
        Float8 next = gather (lines, at[0]);
        Int8 last = Int8 {} - 1;
        for (int i = 0; i < numSamples; ++i)
        {
            Int8 here;
            std::memcpy (&here, at[i], sizeof here);
            const Int8 moved = here - last;
            last = here;
            const Float8 v0 = simd::noLaneSet (moved - kFrame) ? next : gather (lines, at[i]);
            next = gather (lines + kFrame, at[i]);
            simd::store (reads[i], v0 + (next - v0) * simd::load<simd::Float8> (fracs[i]));
        }
    }

    // Held in locals, as the stride: the stores into the network could otherwise be taken to move them.
    const Feedback feedback { gain, k.dampingFactor, k.outputGain, stride, lines };
    int write = runStart;
    Float8 state = join (damping.low, damping.high);
    if (readAhead)
        for (int i = 0; i < numSamples; ++i)
            feedback.step (simd::load<simd::Float8> (reads[i]), state, write, inLeft[i], inRight[i], left, right, i);
    else
        for (int i = 0; i < numSamples; ++i)
            feedback.step (readLines (lines, at[i], simd::load<simd::Float8> (fracs[i])), state, write, inLeft[i],
                           inRight[i], left, right, i);
    lineWrite = write;

    modCos = { lowHalf (c), highHalf (c) };
    modSin = { lowHalf (s), highHalf (s) };
    damping = { lowHalf (state), highHalf (state) };
}
