#pragma once
#include <cstdint>
#include <cstring>
#include <climits>
#include <cmath>

// Eight floats side by side, for functions compiled for AVX2 (target ("avx2")) and called only
// when the processor has it. Every operation here is the one vec:: does on four floats, lane by
// lane in the same order, so a value gives the same bits in either width. No fused multiply-add:
// contraction stays off for the whole build.
#define KELVO_WIDE inline __attribute__ ((always_inline, target ("avx2")))

namespace wide
{
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = std::int32_t __attribute__ ((vector_size (32)));

KELVO_WIDE Float8 load (const float* p)
{
    Float8 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

KELVO_WIDE void store (float* p, Float8 v) { std::memcpy (p, &v, sizeof v); }

KELVO_WIDE Float8 splat (float x) { return Float8 { x, x, x, x, x, x, x, x }; }

KELVO_WIDE Float8 abs (Float8 x)
{
    Int8 bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    Float8 r;
    std::memcpy (&r, &bits, sizeof r);
    return r;
}

KELVO_WIDE Float8 copySign (Float8 magnitude, Float8 sign)
{
    Int8 m, s;
    std::memcpy (&m, &magnitude, sizeof m);
    std::memcpy (&s, &sign, sizeof s);
    const Int8 bits = (m & 0x7fffffff) | (s & INT32_MIN);
    Float8 r;
    std::memcpy (&r, &bits, sizeof r);
    return r;
}

// vec::exp, eight lanes at a time.
KELVO_WIDE Float8 exp (Float8 x)
{
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLn2High = 0.693359375f;
    constexpr float kLn2Low = -2.12194440e-4f;
    constexpr float kHighest = 88.7228391f;
    constexpr float kLowest = -87.3365448f;

    const Float8 clamped = x < kLowest ? splat (kLowest) : (x > kHighest ? splat (kHighest) : x);
    const Float8 scaled = clamped * kLog2e + 0.5f;
    Int8 n = __builtin_convertvector (scaled, Int8);
    n += scaled < __builtin_convertvector (n, Float8) ? -1 : 0;
    const Float8 fn = __builtin_convertvector (n, Float8);
    const Float8 r = (clamped - fn * kLn2High) - fn * kLn2Low;

    Float8 p = splat (1.9875691500e-4f);
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const Float8 er = p * (r * r) + r + 1.0f;

    const Int8 top = n > 127 ? 1 : 0;
    const Int8 exponentBits = (n - top + 127) << 23;
    Float8 twoToN;
    std::memcpy (&twoToN, &exponentBits, sizeof twoToN);
    Float8 result = er * twoToN;
    result = top != 0 ? result * 2.0f : result;

    result = x < kLowest ? splat (0.0f) : result;
    result = x > kHighest ? splat (INFINITY) : result;
    return x != x ? x : result;
}

// vec::tanh, eight lanes at a time.
KELVO_WIDE Float8 tanh (Float8 x)
{
    const Float8 a = abs (x);
    const Float8 x2 = x * x;
    const Float8 series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                          + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    const Float8 t = exp (-2.0f * a);
    const Float8 far = copySign ((1.0f - t) / (1.0f + t), x);
    return a < 0.25f ? series : far;
}
} // namespace wide
