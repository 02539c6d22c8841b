#include "processor/EqCascadeWide.h"
#include "platform/simd/Lanes.h"
#include <utility>

// The wavefront of EqCascade.h with the sections taking part paired in cascade order: the first
// with the second, the third with the fourth, the fifth with the sixth, an odd one out ticking on
// its own. A pair's second section works a few samples behind its first (lagAt), so the two never
// wait on each other within a step. Each sample still meets the same operations in the same order as
// in the narrow form, so the output has the same bits.

namespace
{
using eqcascade::Cascade;
using eqcascade::Pair;
using eqcascade::Run;
using eqcascade::Stages;
using Response = EqSection::Response;
using Quad = simd::Double4;
using simd::join;

// The first section's lanes from a, the second's from b.
KELVO_WIDE Quad firstFromASecondFromB (Quad a, Quad b) { return simd::shuffle<0, 1, 6, 7> (a, b); }
KELVO_WIDE Pair firstHalf (Quad v) { return simd::lowHalf (v); }
KELVO_WIDE Pair secondHalf (Quad v) { return simd::highHalf (v); }

KELVO_WIDE Quad single (Quad v) { return simd::roundToFloat (v); }
using eqcascade::single;

// Two sections' coefficients and states, the first's in the low lanes.
struct SectionPair
{
    Quad a1, a2, a3, m1, direct, s1, s2;
};

KELVO_WIDE SectionPair pairUp (const EqSection& a, const EqSection& b)
{
    return { join (a.a1, b.a1),         join (a.a2, b.a2), join (a.a3, b.a3), join (a.m1, b.m1),
             join (a.direct, b.direct), join (a.s1, b.s1), join (a.s2, b.s2) };
}

// A response's share of the output that depends on the states alone.
template <Response response>
KELVO_WIDE Quad partFromStates (Quad low, Quad band, Quad high)
{
    if constexpr (response == Response::lowPass)
        return low;
    else if constexpr (response == Response::highPass)
        return high;
    else
        return band;
}

// EqSection::tick for both sections, operation for operation. Sections of different responses work
// out each one's part from the states and keep their own: a lane select, so no lane's bits depend
// on the other section's mix.
template <Response first, Response second>
KELVO_WIDE Quad tick (SectionPair& s, Quad x)
{
    constexpr bool anyBand = first != Response::lowPass || second != Response::lowPass;
    constexpr bool anyHigh = first == Response::highPass || second == Response::highPass;
    const Quad p = s.s1, q = s.s2;
    const Quad a2p = s.a2 * p;
    const Quad lowFromStates = q + a2p - s.a3 * q;
    Quad band = {}, high = {};
    if constexpr (anyBand)
        band = s.m1 * (s.a1 * p - s.a2 * q);
    if constexpr (anyHigh)
        high = band - lowFromStates;
    Quad fromStates = partFromStates<first> (lowFromStates, band, high);
    if constexpr (first != second)
        fromStates = firstFromASecondFromB (fromStates, partFromStates<second> (lowFromStates, band, high));
    const Quad t = x - q;
    s.s1 = 2.0 * (s.a1 * p + s.a2 * t) - p;
    s.s2 = 2.0 * (q + a2p + s.a3 * t) - q;
    return s.direct * x + fromStates;
}

template <bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
struct Wavefront
{
    static constexpr int lpAt = hpCount, bell1At = lpAt + lpCount, bell2At = bell1At + (bell1On ? 1 : 0);
    static constexpr int depth = bell2At + (bell2On ? 1 : 0);
    static constexpr int numPairs = depth / 2;
    static constexpr bool oddOneOut = depth % 2 == 1;

    // Whether a section's output is faded against the cut's input before it goes on.
    static constexpr bool endsACut (int slot) { return slot == hpCount - 1 || (lpCount > 0 && slot == bell1At - 1); }

    // How many samples behind the first section each one works. The second of a pair takes what the
    // first gave a few steps before, not one: the pair's ticks are one instruction stream, so a gap
    // of one would chain every tick of the first behind its own output's way to the second. Two steps
    // cover that way, three when it passes through a cut's fade.
    static constexpr int lagAt (int slot)
    {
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

    KELVO_WIDE Wavefront (EqSection* stageSections, Stages& stageValues, const Run& run)
            : sections (stageSections), stages (stageValues), samples (run)
    {
    }

    EqSection* sections;
    Stages& stages;
    const Run& samples;
    SectionPair pairs[3]; // filled from the sections when the run starts
    EqSection alone;

    // What enters the section at this place for sample i; the first takes it from the run's samples.
    template <int slot>
    KELVO_WIDE Pair enter (int i)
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
    KELVO_WIDE void leave (int i, Pair v)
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
            eqcascade::emit<stereo> (samples, stages, i, v);
        else
            stages[slot + 1][i] = v;
    }

    template <int pair, bool checked>
    KELVO_WIDE void tickPair (int j)
    {
        constexpr int first = 2 * pair, second = first + 1;
        const int i = j - lagAt (first), k = j - lagAt (second);
        const bool firstIn = ! checked || (i >= 0 && i < samples.n);
        const bool secondIn = ! checked || (k >= 0 && k < samples.n);
        if (! firstIn && ! secondIn)
            return;
        SectionPair& s = pairs[pair];
        const Quad keptS1 = s.s1, keptS2 = s.s2;
        const Pair x1 = firstIn ? enter<first> (i) : Pair {};
        const Pair x2 = secondIn ? enter<second> (k) : Pair {};
        const Quad y = single (tick<responseAt (first), responseAt (second)> (s, join (x1, x2)));
        if constexpr (checked)
        {
            // Near the run's ends a section with no sample to work on keeps its states.
            if (! firstIn)
                s.s1 = firstFromASecondFromB (keptS1, s.s1), s.s2 = firstFromASecondFromB (keptS2, s.s2);
            if (! secondIn)
                s.s1 = firstFromASecondFromB (s.s1, keptS1), s.s2 = firstFromASecondFromB (s.s2, keptS2);
        }
        if (firstIn)
            leave<first> (i, firstHalf (y));
        if (secondIn)
            leave<second> (k, secondHalf (y));
    }

    template <bool checked>
    KELVO_WIDE void tickAlone (int j)
    {
        constexpr int slot = depth - 1;
        const int i = j - lastLag;
        if (checked && (i < 0 || i >= samples.n))
            return;
        leave<slot> (i, single (alone.template tick<responseAt (slot)> (enter<slot> (i))));
    }

    template <bool checked>
    KELVO_WIDE void step (int j)
    {
        if constexpr (numPairs > 0)
            tickPair<0, checked> (j);
        if constexpr (numPairs > 1)
            tickPair<1, checked> (j);
        if constexpr (numPairs > 2)
            tickPair<2, checked> (j);
        if constexpr (oddOneOut)
            tickAlone<checked> (j);
    }

    KELVO_WIDE void run()
    {
        for (int p = 0; p < numPairs; ++p)
            pairs[p] = pairUp (sections[sectionAt (2 * p)], sections[sectionAt (2 * p + 1)]);
        if constexpr (oddOneOut)
            alone = sections[sectionAt (depth - 1)];

        // Filling, running full, draining.
        const int n = samples.n;
        int j = 0;
        for (; j < lastLag; ++j)
            step<true> (j);
        for (; j < n; ++j)
            step<false> (j);
        for (; j < n + lastLag; ++j)
            step<true> (j);

        for (int p = 0; p < numPairs; ++p)
        {
            EqSection &a = sections[sectionAt (2 * p)], &b = sections[sectionAt (2 * p + 1)];
            a.s1 = firstHalf (pairs[p].s1), a.s2 = firstHalf (pairs[p].s2);
            b.s1 = secondHalf (pairs[p].s1), b.s2 = secondHalf (pairs[p].s2);
        }
        if constexpr (oddOneOut)
            sections[sectionAt (depth - 1)] = alone;
    }
};

template <bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
KELVO_WIDE_TARGET void runWide (EqSection* sections, Stages& stages, const Run& samples)
{
    Wavefront<stereo, hpCount, lpCount, bell1On, bell2On> wavefront (sections, stages, samples);
    wavefront.run();
}

// A cascade of fewer than two sections has nothing to pair and keeps its narrow form.
template <std::size_t index>
constexpr Cascade cascadeAt()
{
    using namespace eqcascade::shape;
    if constexpr (depth (index) >= 2)
        return &runWide<stereo (index), hpCount (index), lpCount (index), bell1On (index), bell2On (index)>;
    else
        return &eqcascade::run<stereo (index), hpCount (index), lpCount (index), bell1On (index), bell2On (index)>;
}

template <std::size_t... index>
constexpr std::array<Cascade, sizeof...(index)> makeWideCascades (std::index_sequence<index...>)
{
    return { cascadeAt<index>()... };
}
} // namespace

namespace eqcascade
{
const std::array<Cascade, kNumCascades> kWideCascades = makeWideCascades (std::make_index_sequence<kNumCascades>());
} // namespace eqcascade
