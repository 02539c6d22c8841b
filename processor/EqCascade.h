#pragma once
#include "processor/EqSection.h"
#include <cstddef>
#include <type_traits>

// The EQ's sections in series over a run of samples, run as a wavefront: at each step every
// section taking part works on a different sample, the k-th one on the sample k steps behind the
// first, so the sections' recursions overlap instead of each waiting on the section before it.
// Every sample still passes through the sections in order with the same arithmetic, rounded to
// single precision after each section and each cut's fade, as the samples are.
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

// Sections in the order high-pass 1, high-pass 2, low-pass 1, low-pass 2, bell 1, bell 2; a cut
// takes its first hpCount (lpCount) sections, faded in per sample by hpMix (lpMix), read at
// i & mixMask: a mask of 0 holds one amount for the whole run. The first section taking part reads
// the run's samples and the last one writes the EQ's output over them, each a few samples apart.
template <bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
void run (EqSection* sections, Stages& stages, const Run& samples)
{
    constexpr int lpAt = hpCount, bell1At = lpAt + lpCount, bell2At = bell1At + (bell1On ? 1 : 0);
    constexpr int depth = bell2At + (bell2On ? 1 : 0);
    const int n = samples.n;
    const Pair* const hpMix = samples.hpMix;
    const Pair* const lpMix = samples.lpMix;
    const int mixMask = samples.mixMask;
    if constexpr (depth == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            stages[0][i] = Pair { samples.left[i], stereo ? samples.right[i] : 0.0f };
            emit<stereo> (samples, stages, i, stages[0][i]);
        }
    }
    else
    {
        using R = EqSection::Response;
        EqSection hpA = sections[0], hpB = sections[1], lpA = sections[2], lpB = sections[3];
        EqSection bellA = sections[4], bellB = sections[5];

        // What enters the k-th section for sample i; the first takes it from the run's samples.
        const auto take = [&] (auto k, int i)
        {
            if constexpr (decltype (k)::value == 0)
            {
                const Pair x = { samples.left[i], stereo ? samples.right[i] : 0.0f };
                stages[0][i] = x;
                return x;
            }
            else
                return stages[decltype (k)::value][i];
        };
        // What leaves the k-th section for sample i; the last one's is the EQ's output.
        const auto give = [&] (auto k, int i, Pair v)
        {
            if constexpr (decltype (k)::value + 1 == depth)
                emit<stereo> (samples, stages, i, v);
            else
                stages[decltype (k)::value + 1][i] = v;
        };
        using First = std::integral_constant<int, 0>;
        using Second = std::integral_constant<int, 1>;
        using LpFirst = std::integral_constant<int, lpAt>;
        using LpSecond = std::integral_constant<int, lpAt + 1>;
        using Bell1 = std::integral_constant<int, bell1At>;
        using Bell2 = std::integral_constant<int, bell2At>;

        // Section k works on sample j - k; near the run's ends some have no sample to work on.
        const auto step = [&] (int j, auto checked)
        {
            const auto inRun = [&] (int i) { return ! decltype (checked)::value || (i >= 0 && i < n); };
            if constexpr (hpCount >= 1)
            {
                if (const int i = j; inRun (i))
                {
                    const Pair x = take (First(), i), h = single (hpA.tick<R::highPass> (x));
                    give (First(), i, hpCount == 1 ? single (x + (h - x) * hpMix[i & mixMask]) : h);
                }
            }
            if constexpr (hpCount == 2)
            {
                if (const int i = j - 1; inRun (i))
                {
                    const Pair x = stages[0][i], h = single (hpB.tick<R::highPass> (take (Second(), i)));
                    give (Second(), i, single (x + (h - x) * hpMix[i & mixMask]));
                }
            }
            if constexpr (lpCount >= 1)
            {
                if (const int i = j - lpAt; inRun (i))
                {
                    const Pair y = take (LpFirst(), i), l = single (lpA.tick<R::lowPass> (y));
                    give (LpFirst(), i, lpCount == 1 ? single (y + (l - y) * lpMix[i & mixMask]) : l);
                }
            }
            if constexpr (lpCount == 2)
            {
                if (const int i = j - lpAt - 1; inRun (i))
                {
                    const Pair y = stages[lpAt][i], l = single (lpB.tick<R::lowPass> (take (LpSecond(), i)));
                    give (LpSecond(), i, single (y + (l - y) * lpMix[i & mixMask]));
                }
            }
            if constexpr (bell1On)
            {
                if (const int i = j - bell1At; inRun (i))
                    give (Bell1(), i, single (bellA.tick<R::bell> (take (Bell1(), i))));
            }
            if constexpr (bell2On)
            {
                if (const int i = j - bell2At; inRun (i))
                    give (Bell2(), i, single (bellB.tick<R::bell> (take (Bell2(), i))));
            }
        };

        // Filling, running full, draining.
        const std::true_type edge;
        const std::false_type full;
        int j = 0;
        for (; j < depth - 1; ++j)
            step (j, edge);
        for (; j < n; ++j)
            step (j, full);
        for (; j < n + depth - 1; ++j)
            step (j, edge);

        sections[0] = hpA, sections[1] = hpB, sections[2] = lpA, sections[3] = lpB;
        sections[4] = bellA, sections[5] = bellB;
    }
}
} // namespace eqcascade
