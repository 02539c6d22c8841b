#pragma once
#include "synthesis/FMOperators.h"

// How the FM voice's operator chunk takes its table sines and steps its phases, by instruction set and
// by what it may assume of its operators. The chunk is written once over these; each form gives the
// numbers of tableSin() and advance() lane by lane, to the bit:
// - TameLanes: any processor, operators tame (see modulationTame() and phasesWithinTurn());
// - CheckedLanes: any processor, any phases, increments and angles, out of reach ones lane by lane;
// - FloorLanes: AVX2 clones only, operators tame, the table row found by the processor's own rounding.
// Each function is inlined into the chunk's instantiation, the AVX2 one included.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::fmdetail
{
// Whether every lane of a mask is set, lane by lane: any width compiles on any processor.
template <typename M>
[[gnu::always_inline]] inline bool everyLane (const M& mask) noexcept
{
    bool all = true;
    for (int lane = 0; lane < simd::kLaneCount<M>; ++lane)
        all = all && mask[lane] != 0;
    return all;
}

// advance() of every lane: a lane at or beyond 4 pi (set from outside) or not a number sends them all
// through advance() one by one.
template <typename V>
[[gnu::always_inline]] inline V advanceLanes (V phase, const V& increment) noexcept
{
    phase += increment;
    if (! everyLane (phase < splat<V> (2.0 * kTwoPi)))
    {
        for (int lane = 0; lane < simd::kLaneCount<V>; ++lane)
        {
            double p = phase[lane];
            advance (p, 0.0);
            phase[lane] = p;
        }
        return phase;
    }
    return wrapOnce (phase);
}

// tableSin<true>() of every lane: lanesSin() where every angle is within reach of the rounding shift,
// else each lane by the library's floor.
template <typename V>
[[gnu::always_inline]] inline V checkedLanesSin (const SineSteps& steps, const V& x) noexcept
{
    using M = MaskOf<V>;
    const V k = x * kTableStepsPerRadian;
    const V magnitude = (V) ((M) k & std::numeric_limits<int64_t>::max());
    if (! everyLane (magnitude < splat<V> (kLargestShifted)))
    {
        V y;
        for (int lane = 0; lane < simd::kLaneCount<V>; ++lane)
            y[lane] = wideTableSin (steps, k[lane]);
        return y;
    }
    return lanesSin (steps, x);
}

// Lanes of a and b picked by index, 0 to 3 from a and 4 to 7 from b, put together from their halves.
template <int i0, int i1, int i2, int i3>
[[gnu::always_inline]] inline Double4 shuffleByHalves (const Double4& a, const Double4& b) noexcept
{
    const Double2 halves[4] = { simd::lowHalf (a), simd::highHalf (a), simd::lowHalf (b), simd::highHalf (b) };
    return simd::join (__builtin_shufflevector (halves[i0 / 2], halves[i1 / 2], i0 % 2, 2 + i1 % 2),
                       __builtin_shufflevector (halves[i2 / 2], halves[i3 / 2], i2 % 2, 2 + i3 % 2));
}

// f of both halves of four lanes, lane for lane.
template <typename F, typename... Args>
[[gnu::always_inline]] inline Double4 byHalves (F&& f, const Args&... x) noexcept
{
    return simd::join (f (simd::lowHalf (x)...), f (simd::highHalf (x)...));
}

// The lane forms of any processor. Without AVX2 four lanes are two halves, each in a register of its
// own: a four-lane comparison or shuffle would be taken apart lane by lane through memory, so these
// forms work on each half.
struct BaselineLanes
{
    static constexpr bool kFourLanesARegister = false;

    template <int i0, int i1, int i2, int i3>
    [[gnu::always_inline]] static Double4 shuffle (const Double4& a, const Double4& b) noexcept
    {
        return shuffleByHalves<i0, i1, i2, i3> (a, b);
    }
};

// One or two lanes are operator 4's feedback chain, where each sine waits for the one before: chainSin()
// has the row sooner. Four lanes are carriers, which wait on nothing of each other.
struct TameLanes : BaselineLanes
{
    [[gnu::always_inline]] static Double4 step (const Double4& phase, const Double4& increment) noexcept
    {
        return byHalves (
            [](Double2 p, Double2 i) __attribute__ ((always_inline)) { return stepWithinTurn (p, i); }, phase,
            increment);
    }

    [[gnu::always_inline]] static double sine (const SineSteps& steps, double x) noexcept
    {
        return chainSin (steps, x);
    }
    [[gnu::always_inline]] static Double2 sine (const SineSteps& steps, Double2 x) noexcept
    {
        return chainSin (steps, x);
    }
    [[gnu::always_inline]] static Double4 sine (const SineSteps& steps, const Double4& x) noexcept
    {
        return byHalves (
            [&steps](Double2 half) __attribute__ ((always_inline)) { return lanesSin (steps, half); }, x);
    }
};

struct CheckedLanes : BaselineLanes
{
    [[gnu::always_inline]] static Double4 step (const Double4& phase, const Double4& increment) noexcept
    {
        return byHalves (
            [](Double2 p, Double2 i) __attribute__ ((always_inline)) { return advanceLanes (p, i); }, phase, increment);
    }

    [[gnu::always_inline]] static double sine (const SineSteps& steps, double x) noexcept
    {
        return tableSin<true> (steps, x);
    }
    [[gnu::always_inline]] static Double2 sine (const SineSteps& steps, Double2 x) noexcept
    {
        return checkedLanesSin (steps, x);
    }
    [[gnu::always_inline]] static Double4 sine (const SineSteps& steps, const Double4& x) noexcept
    {
        return byHalves (
            [&steps](Double2 half) __attribute__ ((always_inline)) { return checkedLanesSin (steps, half); }, x);
    }
};

#if KELVO_FM_WIDE_OPERATORS
// lanesSin() of one, two or four lanes with the processor's own rounding down instead of the rounding
// shift and the comparison that corrects it: for an angle within reach of the shift both give the same
// whole number of table steps, exactly, hence the same row and remainder, in half the steps. Written out
// as simd::floorWide, the instruction itself; only the AVX2 clones may use it.
__attribute__ ((always_inline)) inline double floorSin (const SineSteps& steps, double x) noexcept
{
    const double k = x * kTableStepsPerRadian;
    const double whole = simd::floorWide (k);
    const double shifted = whole + kRoundingShift; // exact: the whole number in the low bits
    int64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    const double* e = steps.step (static_cast<size_t> (bits & (kTableSize - 1)));
    return e[0] + e[1] * (k - whole);
}

template <typename V>
__attribute__ ((always_inline)) inline V floorSin (const SineSteps& steps, const V& x) noexcept
{
    const V k = x * kTableStepsPerRadian;
    const V whole = simd::floorWide (k);
    const V shifted = whole + kRoundingShift;                               // exact: the whole number in the low bits
    const MaskOf<V> offset = ((MaskOf<V>) shifted & (kTableSize - 1)) << 4; // byte offsets of the rows
    V value, slope;
    gatherSteps (reinterpret_cast<const unsigned char*> (steps.step (0)), offset, value, slope);
    return value + slope * (k - whole);
}

// Four lanes in one register: the phases step, and the lanes shuffle, four at a time; each sub-step of
// operator 4 waits on the one before, and a shorter sine leaves less of it to wait for.
struct FloorLanes
{
    static constexpr bool kFourLanesARegister = true;

    [[gnu::always_inline]] static Double4 step (const Double4& phase, const Double4& increment) noexcept
    {
        return stepWithinTurn (phase, increment);
    }

    template <int i0, int i1, int i2, int i3>
    [[gnu::always_inline]] static Double4 shuffle (const Double4& a, const Double4& b) noexcept
    {
        return __builtin_shufflevector (a, b, i0, i1, i2, i3);
    }

    template <typename V>
    [[gnu::always_inline]] static V sine (const SineSteps& steps, const V& x) noexcept
    {
        return floorSin (steps, x);
    }
};
#endif
} // namespace drum::fmdetail

#pragma GCC diagnostic pop
