#pragma once
#include "synthesis/Biquad.h"
#include "synthesis/DrumMathLanes.h"

namespace drum
{
// A biquad stepped on both channels at once: lane 0 left, lane 1 right, each lane the operations of
// Biquad::process in the same order.
struct BiquadPair
{
    math::Double2 b0, b1, b2, a1, a2, z1, z2;

    static BiquadPair of (const Biquad& left, const Biquad& right) noexcept
    {
        BiquadPair p;
        p.b0 = math::Double2 { left.b0, right.b0 };
        p.b1 = math::Double2 { left.b1, right.b1 };
        p.b2 = math::Double2 { left.b2, right.b2 };
        p.a1 = math::Double2 { left.a1, right.a1 };
        p.a2 = math::Double2 { left.a2, right.a2 };
        p.z1 = math::Double2 { left.z1, right.z1 };
        p.z2 = math::Double2 { left.z2, right.z2 };
        return p;
    }

    // Hands each lane's state back to its own biquad.
    void keep (Biquad& left, Biquad& right) const noexcept
    {
        left.z1 = z1[0];
        left.z2 = z2[0];
        right.z1 = z1[1];
        right.z2 = z2[1];
    }

    __attribute__ ((always_inline)) math::Double2 process (math::Double2 x) noexcept
    {
        const math::Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
} // namespace drum
