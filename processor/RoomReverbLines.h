#pragma once
#include "processor/ReverbLineSteps.h"
#include "processor/RoomReverb.h"
#include <cstdint>
#include <cstring>

// The network's lines over a run, written once for lanes of four lines (two groups side by side) and
// of all eight (one AVX2 vector, lines 0 to 3 in the low half): every lane does the same operations in
// the same order, so both widths give the same bits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace reverblines
{
constexpr int kFrame = RoomReverb::kNumLines; // floats from one frame to the next

[[gnu::always_inline]] inline bool noLaneSet (simd::Int4 v) { return (v[0] | v[1] | v[2] | v[3]) == 0; }
inline KELVO_WIDE_TARGET bool noLaneSet (simd::Int8 v) { return simd::noLaneSet (v); }

// The value of each line of group `group` at its own frame: `at` holds every line's frame as a float
// index into the network. Eight wide, each line's whole frame is loaded and its own lane blended in,
// which costs far less than putting the eight floats together one by one.
template <typename V>
[[gnu::always_inline]] inline V gather (const float* lines, const std::int32_t* at, int group)
{
    if constexpr (simd::kLaneCount<V> == 8)
    {
        V v = simd::load<V> (lines + at[0]);
        v = simd::shuffle<0, 9, 2, 3, 4, 5, 6, 7> (v, simd::load<V> (lines + at[1]));
        v = simd::shuffle<0, 1, 10, 3, 4, 5, 6, 7> (v, simd::load<V> (lines + at[2]));
        v = simd::shuffle<0, 1, 2, 11, 4, 5, 6, 7> (v, simd::load<V> (lines + at[3]));
        v = simd::shuffle<0, 1, 2, 3, 12, 5, 6, 7> (v, simd::load<V> (lines + at[4]));
        v = simd::shuffle<0, 1, 2, 3, 4, 13, 6, 7> (v, simd::load<V> (lines + at[5]));
        v = simd::shuffle<0, 1, 2, 3, 4, 5, 14, 7> (v, simd::load<V> (lines + at[6]));
        return simd::shuffle<0, 1, 2, 3, 4, 5, 6, 15> (v, simd::load<V> (lines + at[7]));
    }
    else
    {
        const int first = group * 4;
        const float* g = lines + first;
        return V { g[at[first]], g[at[first + 1] + 1], g[at[first + 2] + 2], g[at[first + 3] + 3] };
    }
}

// The four lines' sums in pairs (l with l + 4, which always meet with the same sign).
template <typename V, int groups>
[[gnu::always_inline]] inline simd::Float4 pairSums (const V (&state)[groups])
{
    if constexpr (groups == 2)
        return state[0] + state[1];
    else
        return simd::lowHalf (state[0]) + simd::highHalf (state[0]);
}


// The reverb's own fields the lines read and move on.
struct LineFields
{
    const float *rotationCos, *rotationSin, *baseLength, *longestDelay;
    float* network;
    int& lineWrite;
    int lineStride;
};

// One run of the network for inputs that have passed the pre-delay and the diffusers, V holding four
// of the lines (a group) or all eight. Lines is the reverb's pair of four-line groups (the damping
// states and the modulators), Constants its constants for the block.
template <typename V, typename Lines, typename Constants>
[[gnu::always_inline]] inline void runLanes (LineFields fields, Lines& damping, const float* inLeft,
                                             const float* inRight, const float* spreads, float* left, float* right,
                                             int numSamples, const Constants& k, Lines& modCos, Lines& modSin)
{
    using I = simd::MaskOf<V>;
    constexpr int kNumLines = RoomReverb::kNumLines, kRun = RoomReverb::kRun;
    constexpr float kMaxLineValue = RoomReverb::kMaxLineValue;
    constexpr int lanes = simd::kLaneCount<V>, groups = kNumLines / lanes;

    // The modulators and the damping states as eight floats, so either width takes its lanes from them.
    float cosines[kNumLines], sines[kNumLines], states[kNumLines];
    simd::store (cosines, modCos.low), simd::store (cosines + 4, modCos.high);
    simd::store (sines, modSin.low), simd::store (sines + 4, modSin.high);
    simd::store (states, damping.low), simd::store (states + 4, damping.high);
    V rotCos[groups], rotSin[groups], base[groups], gain[groups], longest[groups], c[groups], s[groups], state[groups];
    for (int g = 0; g < groups; ++g)
    {
        const int first = g * lanes;
        rotCos[g] = simd::load<V> (fields.rotationCos + first), rotSin[g] = simd::load<V> (fields.rotationSin + first);
        base[g] = simd::load<V> (fields.baseLength + first), gain[g] = simd::load<V> (k.lineGain + first);
        longest[g] = simd::load<V> (fields.longestDelay + first);
        c[g] = simd::load<V> (cosines + first), s[g] = simd::load<V> (sines + first);
        state[g] = simd::load<V> (states + first);
    }
    // Held in locals: the stores into the network could otherwise be taken to move them.
    float* const lines = fields.network;
    const int runStart = fields.lineWrite, stride = fields.lineStride;
    const float depth = k.depth, dampingFactor = k.dampingFactor, outputGain = k.outputGain;

    // The read positions hang on the modulators, the spread and the write index only, never on what
    // the lines hold: they are all worked out first, as the float index of each line's frame.
    alignas (32) std::int32_t at[kRun][kNumLines];
    alignas (32) float fracs[kRun][kNumLines];
    // Lanes where a read would fall on a frame this run has already written: sample i has written the
    // i frames from the run's start, so a read's frame must lie at least i frames ahead of that start
    // around the ring, its next frame too (hence not the last before the start).
    I overtaken[groups] = {};
    const I lastAhead = I {} + (stride - 2);
    for (int i = 0, w = runStart; i < numSamples; ++i)
    {
        for (int g = 0; g < groups; ++g)
        {
            I j0, j1;
            V frac;
            reverb::readPositions (c[g], s[g], rotCos[g], rotSin[g], base[g], longest[g], depth, spreads[i], w, stride,
                                   j0, j1, frac);
            I ahead = j0 - runStart;
            ahead = ahead < 0 ? ahead + stride : ahead;
            overtaken[g] |= (ahead < i) | (ahead > lastAhead);
            j0 <<= 3;
            std::memcpy (at[i] + g * lanes, &j0, sizeof j0);
            simd::store (fracs[i] + g * lanes, frac);
        }
        if (++w == stride)
            w = 0;
    }

    // Where no read sees this run's writes (every line longer than the run, the usual case), all the
    // reads come before the feedback loop, which then carries only the damping from one sample on.
    bool readAhead = true;
    for (int g = 0; g < groups; ++g)
        readAhead = readAhead && noLaneSet (overtaken[g]);
    alignas (32) float reads[kRun][kNumLines];
    if (readAhead)
    {
        // Nothing is written while these reads run, and every line's read mostly moves on by exactly
        // one frame a sample: then this sample's frames are the last sample's next frames, already read.
        for (int g = 0; g < groups; ++g)
        {
            V next = gather<V> (lines, at[0], g);
            I last = I {} - 1;
            for (int i = 0; i < numSamples; ++i)
            {
                I here;
                std::memcpy (&here, at[i] + g * lanes, sizeof here);
                const I moved = here - last;
                last = here;
                const V v0 = noLaneSet (moved - kFrame) ? next : gather<V> (lines, at[i], g);
                next = gather<V> (lines + kFrame, at[i], g);
                simd::store (reads[i] + g * lanes, v0 + (next - v0) * simd::load<V> (fracs[i] + g * lanes));
            }
        }
    }

    // The inputs go into the lines in opposite signs: left and right into lines 0 and 1, their
    // negatives into lines 2 and 3, and the same again into lines 4 to 7.
    int write = runStart;
    for (int i = 0; i < numSamples; ++i)
    {
        for (int g = 0; g < groups; ++g)
        {
            V read;
            if (readAhead)
            {
                read = simd::load<V> (reads[i] + g * lanes);
            }
            else
            {
                const V v0 = gather<V> (lines, at[i], g), v1 = gather<V> (lines + kFrame, at[i], g);
                read = v0 + (v1 - v0) * simd::load<V> (fracs[i] + g * lanes);
            }
            state[g] += (read - state[g]) * dampingFactor;
        }

        // Householder feedback: every line gives its value less a quarter of the sum of all eight.
        const simd::Float4 pairs = pairSums<V, groups> (state);
        const float sum = (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
        const float mean = 0.25f * sum;
        const float yL = inLeft[i], yR = inRight[i];
        const simd::Float4 injection4 = { 0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR };
        V injection;
        if constexpr (lanes == 8)
            injection = simd::join (injection4, injection4);
        else
            injection = injection4;
        float* frame = lines + (size_t) write * kFrame;
        for (int g = 0; g < groups; ++g)
        {
            const V fed = gain[g] * (state[g] - mean) + injection;
            const V kept = simd::absLanes (fed) < kMaxLineValue ? fed : simd::splat<V> (0.0f);
            simd::store (frame + g * lanes, kept);
            if (write == 0)
                simd::store (lines + (size_t) stride * kFrame + g * lanes, kept);
        }
        if (++write == stride)
            write = 0;
        reverb::writeOutputs (pairs, outputGain, left, right, i);
    }
    fields.lineWrite = write;

    for (int g = 0; g < groups; ++g)
    {
        const int first = g * lanes;
        simd::store (cosines + first, c[g]), simd::store (sines + first, s[g]), simd::store (states + first, state[g]);
    }
    modCos = { simd::load (cosines), simd::load (cosines + 4) };
    modSin = { simd::load (sines), simd::load (sines + 4) };
    damping = { simd::load (states), simd::load (states + 4) };
}
} // namespace reverblines
#pragma GCC diagnostic pop
