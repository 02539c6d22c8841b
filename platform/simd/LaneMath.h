#pragma once
#include "platform/simd/Lanes.h"
#include <climits>
#include <cmath>

// An exponential and a tanh on lanes of floats, written once for any width, so the four-lane forms
// and the eight-lane ones compiled for AVX2 are one definition and give a value the same bits in
// either. The exponential is as accurate as the library's (within one unit in the last place over
// the range a float can hold), so a loop that switches to it changes its results by float rounding only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace simd
{
template <typename V>
[[gnu::always_inline]] inline V absLanes (V x)
{
    return fromBits<V> (bitsOf (x) & 0x7fffffff);
}

template <typename V>
[[gnu::always_inline]] inline V copySignLanes (V magnitude, V sign)
{
    return fromBits<V> ((bitsOf (magnitude) & 0x7fffffff) | (bitsOf (sign) & INT32_MIN));
}

// e^x. Splits x into n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so r keeps every bit),
// takes a degree-6 minimax polynomial for e^r and puts n into the exponent. Below the smallest
// normal result it gives 0, above the largest float infinity; NaN stays NaN.
template <typename V>
[[gnu::always_inline]] inline V expLanes (V x)
{
    using I = MaskOf<V>;
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLn2High = 0.693359375f;   // exact in 10 bits: n x kLn2High has no rounding
    constexpr float kLn2Low = -2.12194440e-4f; // ln 2 - kLn2High
    constexpr float kHighest = 88.7228391f;    // ln of the largest float
    constexpr float kLowest = -87.3365448f;    // ln of the smallest normal float

    const V clamped = x < kLowest ? splat<V> (kLowest) : (x > kHighest ? splat<V> (kHighest) : x);
    // n = round (x log2 e), from a truncation corrected toward minus infinity.
    const V scaled = clamped * kLog2e + 0.5f;
    I n = convert<I> (scaled);
    n += scaled < convert<V> (n) ? -1 : 0;
    const V fn = convert<V> (n);
    const V r = (clamped - fn * kLn2High) - fn * kLn2Low;

    V p = splat<V> (1.9875691500e-4f);
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const V er = p * (r * r) + r + 1.0f;

    // 2^n, with n + 127 in 1..254 once the input is clamped; 2^128 is made as 2 x 2^127.
    const I top = n > 127 ? 1 : 0;
    const V twoToN = fromBits<V> ((n - top + 127) << 23);
    V result = er * twoToN;
    result = top != 0 ? result * 2.0f : result;

    result = x < kLowest ? splat<V> (0.0f) : result;
    result = x > kHighest ? splat<V> (INFINITY) : result;
    return x != x ? x : result;
}

// tanh as FastTanh gives it: the odd series near 0 (|x| below kTanhSeriesReach) and
// (1 - e^-2|x|) / (1 + e^-2|x|) elsewhere, each form also on its own for callers that know which
// one their lanes need.
constexpr float kTanhSeriesReach = 0.25f;

template <typename V>
[[gnu::always_inline]] inline V tanhSeriesLanes (V x)
{
    const V x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 3.0f +
                             x2 * (2.0f / 15.0f +
                                   x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
}

// `a` is |x|.
template <typename V>
[[gnu::always_inline]] inline V tanhFarLanes (V a, V x)
{
    const V t = expLanes (-2.0f * a);
    return copySignLanes ((1.0f - t) / (1.0f + t), x);
}

template <typename V>
[[gnu::always_inline]] inline V tanhLanes (V x)
{
    const V a = absLanes (x);
    const V series = tanhSeriesLanes (x);
    const V far = tanhFarLanes (a, x);
    return a < kTanhSeriesReach ? series : far;
}

// tanhLanes working out only the form its lanes take: when every lane sits in the odd series' range,
// or none does, the other form is not made at all. Each form is tanhLanes' own, so every lane gives
// the same bits; lanes that mix take tanhLanes itself.
template <typename V>
[[gnu::always_inline]] inline V tanhByForm (V x)
{
    const V a = absLanes (x);
    const int nearLanes = laneBits (a < kTanhSeriesReach);
    if (nearLanes == kAllLanes<MaskOf<V>>)
        return tanhSeriesLanes (x);
    if (nearLanes == 0)
        return tanhFarLanes (a, x);
    return tanhLanes (x);
}
#pragma GCC diagnostic pop

inline Float4 abs (Float4 x) { return absLanes (x); }
inline Float4 copySign (Float4 magnitude, Float4 sign) { return copySignLanes (magnitude, sign); }
inline Float4 exp (Float4 x) { return expLanes (x); }
inline Float4 tanh (Float4 x) { return tanhLanes (x); }

// The scalar forms, lane 0 of the vector ones, so a value gives the same result in either.
inline float exp (float x) { return exp (splat (x))[0]; }
inline float tanh (float x) { return tanh (splat (x))[0]; }

// tanh of n values in place.
inline void tanh (float* data, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (data + i, tanh (load (data + i)));
    if (i < n)
        storePartial (data + i, tanh (loadPartial (data + i, n - i)), n - i);
}
} // namespace simd
