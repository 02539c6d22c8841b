#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// Four floats side by side, in the framework-free form the compiler turns into the SSE2
// instructions every x86-64 has (no target flags needed), with an exponential and a tanh that
// work on all four at once. The exponential is as accurate as the library's (within one unit in
// the last place over the range a float can hold), so a loop that switches to it changes its
// results by float rounding only.
namespace vec
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));

inline Float4 load (const float* p)
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, Float4 v) { std::memcpy (p, &v, sizeof v); }

// The first count (0 to 4) values of p, zeros after them; and the matching partial store.
inline Float4 loadPartial (const float* p, int count)
{
    Float4 v = {};
    for (int k = 0; k < count; ++k)
        v[k] = p[k];
    return v;
}

inline void storePartial (float* p, Float4 v, int count)
{
    for (int k = 0; k < count; ++k)
        p[k] = v[k];
}

inline Float4 splat (float x) { return Float4 { x, x, x, x }; }

inline Float4 abs (Float4 x)
{
    Int4 bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    Float4 r;
    std::memcpy (&r, &bits, sizeof r);
    return r;
}

inline Float4 copySign (Float4 magnitude, Float4 sign)
{
    Int4 m, s;
    std::memcpy (&m, &magnitude, sizeof m);
    std::memcpy (&s, &sign, sizeof s);
    const Int4 bits = (m & 0x7fffffff) | (s & (Int4) { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN });
    Float4 r;
    std::memcpy (&r, &bits, sizeof r);
    return r;
}

// e^x. Splits x into n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so r keeps every bit),
// takes a degree-6 minimax polynomial for e^r and puts n into the exponent. Below the smallest
// normal result it gives 0, above the largest float infinity; NaN stays NaN.
inline Float4 exp (Float4 x)
{
    constexpr float kLog2e = 1.44269504088896341f;
    constexpr float kLn2High = 0.693359375f;     // exact in 10 bits: n x kLn2High has no rounding
    constexpr float kLn2Low = -2.12194440e-4f;   // ln 2 - kLn2High
    constexpr float kHighest = 88.7228391f;      // ln of the largest float
    constexpr float kLowest = -87.3365448f;      // ln of the smallest normal float

    const Float4 clamped = x < kLowest ? splat (kLowest) : (x > kHighest ? splat (kHighest) : x);
    // n = round (x log2 e), from a truncation corrected toward minus infinity.
    const Float4 scaled = clamped * kLog2e + 0.5f;
    Int4 n = __builtin_convertvector (scaled, Int4);
    n += scaled < __builtin_convertvector (n, Float4) ? -1 : 0;
    const Float4 fn = __builtin_convertvector (n, Float4);
    const Float4 r = (clamped - fn * kLn2High) - fn * kLn2Low;

    Float4 p = splat (1.9875691500e-4f);
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const Float4 er = p * (r * r) + r + 1.0f;

    // 2^n, with n + 127 in 1..254 once the input is clamped; 2^128 is made as 2 x 2^127.
    const Int4 top = n > 127 ? 1 : 0;
    const Int4 exponentBits = (n - top + 127) << 23;
    Float4 twoToN;
    std::memcpy (&twoToN, &exponentBits, sizeof twoToN);
    Float4 result = er * twoToN;
    result = top != 0 ? result * 2.0f : result;

    result = x < kLowest ? splat (0.0f) : result;
    result = x > kHighest ? splat (INFINITY) : result;
    return x != x ? x : result;
}

// tanh as FastTanh gives it: the odd series near 0 and (1 - e^-2|x|) / (1 + e^-2|x|) elsewhere.
inline Float4 tanh (Float4 x)
{
    const Float4 a = abs (x);
    const Float4 x2 = x * x;
    const Float4 series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f
                          + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f))))));
    const Float4 t = exp (-2.0f * a);
    const Float4 far = copySign ((1.0f - t) / (1.0f + t), x);
    return a < 0.25f ? series : far;
}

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
} // namespace vec
