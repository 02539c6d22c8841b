#pragma once
#include "platform/simd/Lanes.h"

#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum
{
// The half of a lane type: the filters one of its halves holds (a double for two lanes, two lanes for four).
template <typename V>
struct HalfLanes
{
    using Type = V;
};
template <>
struct HalfLanes<simd::Double2>
{
    using Type = double;
};
template <>
struct HalfLanes<simd::Double4>
{
    using Type = simd::Double2;
};

// Every second-order filter of the engine: coefficients already divided by a0, stepped in transposed
// direct form II. V is a double for one filter or a vector of doubles for filters side by side; each lane
// goes through the operations of one filter alone in the same order, so a lane gives the bits that filter
// would give on its own. A default section passes its input through.
template <typename V>
struct BiquadSection
{
    using Half = typename HalfLanes<V>::Type;

    V b0 = V {} + 1.0, b1 {}, b2 {}, a1 {}, a2 {};
    V z1 {}, z2 {};

    [[gnu::always_inline]] inline V process (V x) noexcept { return process (x, z1, z2); }

    // The same step through these coefficients for a state held elsewhere: filters alike in their
    // coefficients share one section instead of each keeping a copy in registers.
    [[gnu::always_inline]] inline V process (V x, V& stateZ1, V& stateZ2) const noexcept
    {
        const V y = b0 * x + stateZ1;
        stateZ1 = b1 * x - a1 * y + stateZ2;
        stateZ2 = b2 * x - a2 * y;
        return y;
    }

    // Two sections of half the lanes side by side, `low` in the first half of every vector; and each
    // half's state handed back to its own section.
    template <typename H = Half>
    [[gnu::always_inline]] static BiquadSection of (const BiquadSection<H>& low, const BiquadSection<H>& high) noexcept
    {
        return { join (low.b0, high.b0), join (low.b1, high.b1), join (low.b2, high.b2), join (low.a1, high.a1),
                 join (low.a2, high.a2), join (low.z1, high.z1), join (low.z2, high.z2) };
    }

    template <typename H = Half>
    [[gnu::always_inline]] void keep (BiquadSection<H>& low, BiquadSection<H>& high) const noexcept
    {
        low.z1 = lowHalf (z1);
        low.z2 = lowHalf (z2);
        high.z1 = highHalf (z1);
        high.z2 = highHalf (z2);
    }

private:
    [[gnu::always_inline]] static V join (Half low, Half high) noexcept
    {
        if constexpr (std::is_same_v<Half, double>)
            return V { low, high };
        else
            return simd::join (low, high);
    }

    [[gnu::always_inline]] static Half lowHalf (V v) noexcept
    {
        if constexpr (std::is_same_v<Half, double>)
            return v[0];
        else
            return simd::lowHalf (v);
    }

    [[gnu::always_inline]] static Half highHalf (V v) noexcept
    {
        if constexpr (std::is_same_v<Half, double>)
            return v[1];
        else
            return simd::highHalf (v);
    }
};

// Both channels of a stereo sound, lane 0 left.
using BiquadPair = BiquadSection<simd::Double2>;
} // namespace drum

#pragma GCC diagnostic pop
