#pragma once
#include "platform/simd/Lanes.h"

// One state-variable section of the EQ in double precision, left and right side by side in the
// lanes of one vector so both channels run through one instruction stream. The mix
// m0 x + m1 band + m2 low picks the high-pass, low-pass or bell response; the coefficients are kept
// in both lanes, ready to multiply a left-right pair.
struct EqSection
{
    using Pair = simd::Double2;

    Pair a1 = {}, a2 = {}, a3 = {}, m1 = {}, m2 = {};
    Pair direct = {}; // m0 + m1 a2 + m2 a3: how much of the input reaches the output at once
    Pair s1 = {}, s2 = {};

    void setGains (double g, double k)
    {
        const double first = 1.0 / (1.0 + g * (g + k)), second = g * first, third = g * second;
        a1 = Pair { first, first };
        a2 = Pair { second, second };
        a3 = Pair { third, third };
    }

    void setMix (double mix0, double mix1, double mix2)
    {
        const double share = mix0 + mix1 * a2[0] + mix2 * a3[0];
        m1 = Pair { mix1, mix1 };
        m2 = Pair { mix2, mix2 };
        direct = Pair { share, share };
    }

    void clear()
    {
        s1 = Pair {};
        s2 = Pair {};
    }

    // The output is the direct share of the input plus a part that depends on the states alone, so
    // a cascade of sections waits on one multiply-add per section. Each response leaves out the
    // terms its mix sets to 0 or 1, which changes no result.
    enum Response
    {
        highPass,
        lowPass,
        bell
    };

    template <Response response>
    [[gnu::always_inline]] inline Pair tick (Pair x)
    {
        const Pair p = s1, q = s2;
        const Pair a2p = a2 * p;
        const Pair lowFromStates = q + a2p - a3 * q;
        Pair fromStates;
        if constexpr (response == lowPass)
            fromStates = lowFromStates; // m1 = 0, m2 = 1
        else if constexpr (response == highPass)
            fromStates = m1 * (a1 * p - a2 * q) - lowFromStates; // m2 = -1
        else
            fromStates = m1 * (a1 * p - a2 * q); // m2 = 0
        const Pair t = x - q;
        s1 = 2.0 * (a1 * p + a2 * t) - p;
        s2 = 2.0 * (q + a2p + a3 * t) - q;
        return direct * x + fromStates;
    }
};
