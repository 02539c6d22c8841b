#pragma once
#include "processor/EqSection.h"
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
// run's input and stages[depth] the cascade's result.
using Stages = Pair[kMaxDepth + 1][kMaxRun];

inline Pair single (Pair v)
{
    using FloatPair = float __attribute__ ((vector_size (8)));
    return __builtin_convertvector (__builtin_convertvector (v, FloatPair), Pair);
}

// Sections in the order high-pass 1, high-pass 2, low-pass 1, low-pass 2, bell 1, bell 2; a cut
// takes its first hpCount (lpCount) sections, faded in per sample by hpMix (lpMix), read at
// i & mixMask: a mask of 0 holds one amount for the whole run.
template <int hpCount, int lpCount, bool bell1On, bool bell2On>
void run (EqSection* sections, Stages& stages, int n, const Pair* hpMix, const Pair* lpMix, int mixMask)
{
    constexpr int lpAt = hpCount, bell1At = lpAt + lpCount, bell2At = bell1At + (bell1On ? 1 : 0);
    constexpr int depth = bell2At + (bell2On ? 1 : 0);
    if constexpr (depth > 0)
    {
        using R = EqSection::Response;
        EqSection hpA = sections[0], hpB = sections[1], lpA = sections[2], lpB = sections[3];
        EqSection bellA = sections[4], bellB = sections[5];

        // Section k works on sample j - k; near the run's ends some have no sample to work on.
        const auto step = [&] (int j, auto checked)
        {
            const auto inRun = [&] (int i) { return ! decltype (checked)::value || (i >= 0 && i < n); };
            if constexpr (hpCount >= 1)
            {
                if (const int i = j; inRun (i))
                {
                    const Pair x = stages[0][i], h = single (hpA.tick<R::highPass> (x));
                    stages[1][i] = hpCount == 1 ? single (x + (h - x) * hpMix[i & mixMask]) : h;
                }
            }
            if constexpr (hpCount == 2)
            {
                if (const int i = j - 1; inRun (i))
                {
                    const Pair x = stages[0][i], h = single (hpB.tick<R::highPass> (stages[1][i]));
                    stages[2][i] = single (x + (h - x) * hpMix[i & mixMask]);
                }
            }
            if constexpr (lpCount >= 1)
            {
                if (const int i = j - lpAt; inRun (i))
                {
                    const Pair y = stages[lpAt][i], l = single (lpA.tick<R::lowPass> (y));
                    stages[lpAt + 1][i] = lpCount == 1 ? single (y + (l - y) * lpMix[i & mixMask]) : l;
                }
            }
            if constexpr (lpCount == 2)
            {
                if (const int i = j - lpAt - 1; inRun (i))
                {
                    const Pair y = stages[lpAt][i], l = single (lpB.tick<R::lowPass> (stages[lpAt + 1][i]));
                    stages[lpAt + 2][i] = single (y + (l - y) * lpMix[i & mixMask]);
                }
            }
            if constexpr (bell1On)
            {
                if (const int i = j - bell1At; inRun (i))
                    stages[bell1At + 1][i] = single (bellA.tick<R::bell> (stages[bell1At][i]));
            }
            if constexpr (bell2On)
            {
                if (const int i = j - bell2At; inRun (i))
                    stages[bell2At + 1][i] = single (bellB.tick<R::bell> (stages[bell2At][i]));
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
