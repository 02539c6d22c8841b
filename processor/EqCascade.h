#pragma once
#include "processor/EqSection.h"
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

// The EQ's sections in series over a run of samples, run as a wavefront: at each step every
// section taking part works on a different sample, each a few steps behind the one before it, so
// the sections' recursions overlap instead of each waiting on the section before it. Every sample
// still passes through the sections in order with the same arithmetic, rounded to single precision
// after each section and each cut's fade, as the samples are. Written once for one section a vector
// (left and right in two lanes) and for two neighbouring sections side by side in four lanes, the
// form for processors with AVX2; each lane does its own section's operations in the same order, so
// the two give the same bits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace eqcascade
{
using Pair = EqSection::Pair;
// The longest run of samples taken at once: a glide chunk, or a run of them while the EQ holds still.
constexpr int kMaxRun = 64;
constexpr int kMaxDepth = 6;

// stages[k][i] is what enters the k-th section taking part for sample i; stages[0] holds the
// run's input, packed by the first section as it takes each sample in.
using Stages = Pair[kMaxDepth + 1][kMaxRun];

inline Pair single (Pair v) { return simd::roundToFloat (v); }

// The samples and fades of one run. A mono run (right null) sends silence through the right side.
struct Run
{
    float* left;
    float* right;
    int n;
    const Pair* hpMix;
    const Pair* lpMix;
    const Pair* enableMix;
    int mixMask;
};

// One cascade for each choice of channels and sections taking part: mono or stereo, high-pass and
// low-pass sections 0 to 2 each, bell 1 and bell 2 on or off. The shape helpers read a table index
// back into its choices, so every table of cascades is laid out alike.
using Cascade = void (*) (EqSection* sections, Stages& stages, const Run& samples);
constexpr int kNumCascades = 72;

constexpr int cascadeIndex (bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On)
{
    return (((stereo ? 3 : 0) + hpCount) * 3 + lpCount) * 4 + (bell1On ? 2 : 0) + (bell2On ? 1 : 0);
}

namespace shape
{
constexpr bool stereo (std::size_t index) { return index / 36 == 1; }
constexpr int hpCount (std::size_t index) { return (int) (index / 12 % 3); }
constexpr int lpCount (std::size_t index) { return (int) (index / 4 % 3); }
constexpr bool bell1On (std::size_t index) { return index / 2 % 2 == 1; }
constexpr bool bell2On (std::size_t index) { return index % 2 == 1; }
constexpr int depth (std::size_t index)
{
    return hpCount (index) + lpCount (index) + bell1On (index) + bell2On (index);
}
} // namespace shape

// The output of the whole EQ for sample i: the cascade's result y faded against the input by the
// on/off amount, in single precision.
template <bool stereo>
[[gnu::always_inline]] inline void emit (const Run& run, const Stages& stages, int i, Pair y)
{
    const Pair x = stages[0][i];
    const simd::Float2 out = simd::convert<simd::Float2> (x + (y - x) * run.enableMix[i & run.mixMask]);
    run.left[i] = out[0];
    if constexpr (stereo)
        run.right[i] = out[1];
}

// Coefficients and states of the sections sharing a vector: one (V = Pair) or two (V = Double4, the
// first's in the low lanes).
template <typename V>
struct SectionLanes
{
    V a1, a2, a3, m1, direct, s1, s2;
};

[[gnu::always_inline]] inline SectionLanes<Pair> lanesOf (const EqSection& a)
{
    return { a.a1, a.a2, a.a3, a.m1, a.direct, a.s1, a.s2 };
}

[[gnu::always_inline]] inline SectionLanes<simd::Double4> lanesOf (const EqSection& a, const EqSection& b)
{
    using simd::join;
    return { join (a.a1, b.a1),         join (a.a2, b.a2), join (a.a3, b.a3), join (a.m1, b.m1),
             join (a.direct, b.direct), join (a.s1, b.s1), join (a.s2, b.s2) };
}

// The first section's lanes from a, the second's from b.
[[gnu::always_inline]] inline simd::Double4 firstFromASecondFromB (simd::Double4 a, simd::Double4 b)
{
    return simd::shuffle<0, 1, 6, 7> (a, b);
}

// A response's share of the output that depends on the states alone.
template <EqSection::Response response, typename V>
[[gnu::always_inline]] inline V partFromStates (V low, V band, V high)
{
    if constexpr (response == EqSection::lowPass)
        return low;
    else if constexpr (response == EqSection::highPass)
        return high;
    else
        return band;
}

// EqSection::tick for the sections of a vector, operation for operation. Sections of different
// responses work out each one's part from the states and keep their own: a lane select, so no lane's
// bits depend on the other section's mix.
template <EqSection::Response first, EqSection::Response second, typename V>
[[gnu::always_inline]] inline V tick (SectionLanes<V>& s, V x)
{
    using R = EqSection::Response;
    constexpr bool anyBand = first != R::lowPass || second != R::lowPass;
    constexpr bool anyHigh = first == R::highPass || second == R::highPass;
    const V p = s.s1, q = s.s2;
    const V a2p = s.a2 * p;
    const V lowFromStates = q + a2p - s.a3 * q;
    V band = {}, high = {};
    if constexpr (anyBand)
        band = s.m1 * (s.a1 * p - s.a2 * q);
    if constexpr (anyHigh)
        high = band - lowFromStates;
    V fromStates = partFromStates<first> (lowFromStates, band, high);
    if constexpr (first != second)
        fromStates = firstFromASecondFromB (fromStates, partFromStates<second> (lowFromStates, band, high));
    const V t = x - q;
    s.s1 = 2.0 * (s.a1 * p + s.a2 * t) - p;
    s.s2 = 2.0 * (q + a2p + s.a3 * t) - q;
    return s.direct * x + fromStates;
}

// Sections in the order high-pass 1, high-pass 2, low-pass 1, low-pass 2, bell 1, bell 2; a cut
// takes its first hpCount (lpCount) sections, faded in per sample by hpMix (lpMix), read at
// i & mixMask: a mask of 0 holds one amount for the whole run. The first section taking part reads
// the run's samples and the last one writes the EQ's output over them, each a few samples apart.
// perVector sections (1 or 2) tick as one; with two, a last odd one ticks on its own.
template <int perVector, bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
struct Wavefront
{
    using Response = EqSection::Response;
    using V = std::conditional_t<perVector == 2, simd::Double4, Pair>;
    static constexpr int lpAt = hpCount, bell1At = lpAt + lpCount, bell2At = bell1At + (bell1On ? 1 : 0);
    static constexpr int depth = bell2At + (bell2On ? 1 : 0);
    static constexpr int numGroups = depth / perVector;
    static constexpr bool oddOneOut = depth % perVector == 1;

    // Whether a section's output is faded against the cut's input before it goes on.
    static constexpr bool endsACut (int slot) { return slot == hpCount - 1 || (lpCount > 0 && slot == bell1At - 1); }

    // How many samples behind the first section each one works: one a section where each ticks on
    // its own. The second of a pair takes what the first gave a few steps before, not one: the pair's
    // ticks are one instruction stream, so a gap of one would chain every tick of the first behind its
    // own output's way to the second. Two steps cover that way, three when it passes through a cut's fade.
    static constexpr int lagAt (int slot)
    {
        if (perVector == 1)
            return slot;
        int lag = 0;
        for (int s = 1; s <= slot; ++s)
            lag += s % 2 == 0 ? 1 : endsACut (s - 1) ? 3 : 2;
        return lag;
    }
    static constexpr int lastLag = lagAt (depth - 1);

    static constexpr Response responseAt (int slot)
    {
        return slot < lpAt ? Response::highPass : slot < bell1At ? Response::lowPass : Response::bell;
    }

    // Which of the stage's six sections works at a place in the cascade.
    static constexpr int sectionAt (int slot)
    {
        return slot < lpAt ? slot : slot < bell1At ? 2 + slot - lpAt : slot == bell1At && bell1On ? 4 : 5;
    }

    [[gnu::always_inline]] inline Wavefront (EqSection* stageSections, Stages& stageValues, const Run& run)
            : sections (stageSections), stages (stageValues), samples (run)
    {
    }

    EqSection* sections;
    Stages& stages;
    const Run& samples;
    SectionLanes<V> groups[kMaxDepth / perVector]; // filled from the sections when the run starts
    SectionLanes<Pair> alone;

    // What enters the section at this place for sample i; the first takes it from the run's samples.
    template <int slot>
    [[gnu::always_inline]] inline Pair enter (int i)
    {
        if constexpr (slot == 0)
        {
            const Pair x = { samples.left[i], stereo ? samples.right[i] : 0.0f };
            stages[0][i] = x;
            return x;
        }
        else
            return stages[slot][i];
    }

    // What leaves the section at this place for sample i, given its output in single precision: the
    // last section of a cut fades it against what entered the cut, the last of all gives the EQ's output.
    template <int slot>
    [[gnu::always_inline]] inline void leave (int i, Pair v)
    {
        if constexpr (slot == hpCount - 1)
        {
            const Pair x = stages[0][i];
            v = single (x + (v - x) * samples.hpMix[i & samples.mixMask]);
        }
        else if constexpr (lpCount > 0 && slot == bell1At - 1)
        {
            const Pair y = stages[lpAt][i];
            v = single (y + (v - y) * samples.lpMix[i & samples.mixMask]);
        }
        if constexpr (slot + 1 == depth)
            emit<stereo> (samples, stages, i, v);
        else
            stages[slot + 1][i] = v;
    }

    // One section on its own: the slot's own sample, if it has one.
    template <int slot, bool checked>
    [[gnu::always_inline]] inline void tickOne (SectionLanes<Pair>& s, int j)
    {
        const int i = j - lagAt (slot);
        if (checked && (i < 0 || i >= samples.n))
            return;
        constexpr Response response = responseAt (slot);
        leave<slot> (i, simd::roundToFloat (tick<response, response> (s, enter<slot> (i))));
    }

    template <int group, bool checked>
    [[gnu::always_inline]] inline void tickGroup (int j)
    {
        if constexpr (perVector == 1)
        {
            tickOne<group, checked> (groups[group], j);
        }
        else
        {
            constexpr int first = 2 * group, second = first + 1;
            const int i = j - lagAt (first), k = j - lagAt (second);
            const bool firstIn = ! checked || (i >= 0 && i < samples.n);
            const bool secondIn = ! checked || (k >= 0 && k < samples.n);
            if (! firstIn && ! secondIn)
                return;
            SectionLanes<V>& s = groups[group];
            const V keptS1 = s.s1, keptS2 = s.s2;
            const Pair x1 = firstIn ? enter<first> (i) : Pair {};
            const Pair x2 = secondIn ? enter<second> (k) : Pair {};
            const V y = simd::roundToFloat (tick<responseAt (first), responseAt (second)> (s, simd::join (x1, x2)));
            if constexpr (checked)
            {
                // Near the run's ends a section with no sample to work on keeps its states.
                if (! firstIn)
                    s.s1 = firstFromASecondFromB (keptS1, s.s1), s.s2 = firstFromASecondFromB (keptS2, s.s2);
                if (! secondIn)
                    s.s1 = firstFromASecondFromB (s.s1, keptS1), s.s2 = firstFromASecondFromB (s.s2, keptS2);
            }
            if (firstIn)
                leave<first> (i, simd::lowHalf (y));
            if (secondIn)
                leave<second> (k, simd::highHalf (y));
        }
    }

    template <bool checked, int... group>
    [[gnu::always_inline]] inline void step (int j, std::integer_sequence<int, group...>)
    {
        (tickGroup<group, checked> (j), ...);
        if constexpr (oddOneOut)
            tickOne<depth - 1, checked> (alone, j);
    }

    [[gnu::always_inline]] inline void run()
    {
        const int n = samples.n;
        if constexpr (depth == 0)
        {
            for (int i = 0; i < n; ++i)
                emit<stereo> (samples, stages, i, enter<0> (i));
            return;
        }
        for (int g = 0; g < numGroups; ++g)
        {
            if constexpr (perVector == 1)
                groups[g] = lanesOf (sections[sectionAt (g)]);
            else
                groups[g] = lanesOf (sections[sectionAt (2 * g)], sections[sectionAt (2 * g + 1)]);
        }
        if constexpr (oddOneOut)
            alone = lanesOf (sections[sectionAt (depth - 1)]);

        // Filling, running full, draining.
        const auto groupIndices = std::make_integer_sequence<int, numGroups>();
        int j = 0;
        for (; j < lastLag; ++j)
            step<true> (j, groupIndices);
        for (; j < n; ++j)
            step<false> (j, groupIndices);
        for (; j < n + lastLag; ++j)
            step<true> (j, groupIndices);

        const auto keep = [] (EqSection& section, Pair s1, Pair s2) { section.s1 = s1, section.s2 = s2; };
        for (int g = 0; g < numGroups; ++g)
        {
            if constexpr (perVector == 1)
            {
                keep (sections[sectionAt (g)], groups[g].s1, groups[g].s2);
            }
            else
            {
                keep (sections[sectionAt (2 * g)], simd::lowHalf (groups[g].s1), simd::lowHalf (groups[g].s2));
                keep (sections[sectionAt (2 * g + 1)], simd::highHalf (groups[g].s1), simd::highHalf (groups[g].s2));
            }
        }
        if constexpr (oddOneOut)
            keep (sections[sectionAt (depth - 1)], alone.s1, alone.s2);
    }
};

// The cascade of a shape, one section a vector.
template <bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
void run (EqSection* sections, Stages& stages, const Run& samples)
{
    Wavefront<1, stereo, hpCount, lpCount, bell1On, bell2On> (sections, stages, samples).run();
}

// A table of cascades laid out as in cascadeIndex, each from Pick::at<index>().
template <typename Pick, std::size_t... index>
constexpr std::array<Cascade, sizeof...(index)> cascadeTable (std::index_sequence<index...>)
{
    return { Pick::template at<index>()... };
}
} // namespace eqcascade
#pragma GCC diagnostic pop
