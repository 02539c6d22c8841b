#pragma once
#include "platform/simd/InstructionSet.h"
#include <cstdint>
#include <cstring>
#include <type_traits>

#if KELVO_SIMD_X86
    #include <immintrin.h>
#endif

// The lanes every vector loop of the engine is written in: float x4/x8, double x2/x4 (x8 for the
// doubles beside eight floats), the integer lanes of their masks, and the few operations the loops
// need beyond arithmetic. The types are the compiler's own vectors, so `+ - * /`, comparisons
// (giving a mask of all ones where true) and `mask ? a : b` work lane by lane on any processor;
// the narrow widths make SSE2 code, the wide ones AVX2 code inside a KELVO_WIDE_TARGET function.
// Each operation does the same arithmetic in every lane, so a value gives the same bits in any width.
// No fused multiply-add: contraction stays off for the whole build.
//
// Always inlined: a wide vector never crosses a call, so no warning about how one would be passed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace simd
{
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Double2 = double __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
// The masks, as the compiler's own comparisons give them (whole numbers of the lanes' width).
using Int4 = decltype (Float4 {} < Float4 {});
using Int8 = decltype (Float8 {} < Float8 {});
using Long2 = decltype (Double2 {} < Double2 {});
using Long4 = decltype (Double4 {} < Double4 {});
using Words4 = std::uint32_t __attribute__ ((vector_size (16)));
using Words8 = std::uint32_t __attribute__ ((vector_size (32)));

// The mask (integer vector as wide as V) its comparisons give.
template <typename V>
using MaskOf = decltype (V {} < V {});

// A float for float vectors, a double for double ones.
template <typename V>
using LaneOf = std::decay_t<decltype (V {}[0])>;

template <typename V>
constexpr int kLaneCount = (int) (sizeof (V) / sizeof (LaneOf<V>));

// Every lane x, as it is (a negative zero too).
template <typename V = Float4>
[[gnu::always_inline]] inline V splat (LaneOf<V> x)
{
    V v = {};
    for (int k = 0; k < kLaneCount<V>; ++k)
        v[k] = x;
    return v;
}

template <typename V = Float4>
[[gnu::always_inline]] inline V load (const LaneOf<V>* p)
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store (LaneOf<V>* p, V v)
{
    std::memcpy (p, &v, sizeof v);
}

// The first count (0 to the lane count) values of p, zeros after them; and the matching partial store.
template <typename V = Float4>
inline V loadPartial (const LaneOf<V>* p, int count)
{
    V v = {};
    for (int k = 0; k < count; ++k)
        v[k] = p[k];
    return v;
}

template <typename V>
inline void storePartial (LaneOf<V>* p, V v, int count)
{
    for (int k = 0; k < count; ++k)
        p[k] = v[k];
}

// a where the mask is set, else b.
template <typename V>
[[gnu::always_inline]] inline V select (MaskOf<V> mask, V a, V b)
{
    return mask ? a : b;
}

// The bits of every lane as an integer, and back.
template <typename V>
[[gnu::always_inline]] inline MaskOf<V> bitsOf (V x)
{
    return (MaskOf<V>) x;
}

template <typename V>
[[gnu::always_inline]] inline V fromBits (MaskOf<V> bits)
{
    return (V) bits;
}

// x where the mask is set, else 0.
template <typename V>
[[gnu::always_inline]] inline V where (MaskOf<V> mask, V x)
{
    return fromBits<V> (bitsOf (x) & mask);
}

// Lanes picked from a (0 to n - 1) and b (n to 2n - 1), as many as there are indices.
template <int... index, typename V>
[[gnu::always_inline]] inline auto shuffle (V a, V b)
{
    return __builtin_shufflevector (a, b, index...);
}

// Each lane converted, rounding to nearest where the target is narrower (double to float).
template <typename To, typename V>
[[gnu::always_inline]] inline To convert (V v)
{
    return __builtin_convertvector(v, To);
}

// Two halves as one vector of twice the lanes, and the halves of one.
[[gnu::always_inline]] inline Float8 join (Float4 low, Float4 high)
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Double4 join (Double2 low, Double2 high)
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline Float4 lowHalf (Float8 v) { return __builtin_shufflevector (v, v, 0, 1, 2, 3); }
[[gnu::always_inline]] inline Float4 highHalf (Float8 v) { return __builtin_shufflevector (v, v, 4, 5, 6, 7); }
[[gnu::always_inline]] inline Double2 lowHalf (Double4 v) { return __builtin_shufflevector (v, v, 0, 1); }
[[gnu::always_inline]] inline Double2 highHalf (Double4 v) { return __builtin_shufflevector (v, v, 2, 3); }

// One bit a lane (lane 0 lowest), set where the lane's top bit is: a mask read as a number.
template <typename M>
[[gnu::always_inline]] inline int laneBitsByLane (M mask)
{
    int bits = 0;
    for (int k = 0; k < kLaneCount<M>; ++k)
        bits |= (mask[k] < 0 ? 1 : 0) << k;
    return bits;
}

[[gnu::always_inline]] inline int laneBits (Int4 mask)
{
#if KELVO_SIMD_X86
    return _mm_movemask_ps ((__m128) mask);
#else
    return laneBitsByLane (mask);
#endif
}

[[gnu::always_inline]] inline int laneBits (Long2 mask)
{
#if KELVO_SIMD_X86
    return _mm_movemask_pd ((__m128d) mask);
#else
    return laneBitsByLane (mask);
#endif
}

// The wide forms below run x86 instructions of their own: they are inline but not forced, so a lane
// template that calls them compiles anywhere and they are inlined once it sits in an AVX2 caller.
inline KELVO_WIDE_TARGET int laneBits (Int8 mask)
{
#if KELVO_SIMD_X86
    return _mm256_movemask_ps ((__m256) mask);
#else
    return laneBitsByLane (mask);
#endif
}

inline KELVO_WIDE_TARGET int laneBits (Long4 mask)
{
#if KELVO_SIMD_X86
    return _mm256_movemask_pd ((__m256d) mask);
#else
    return laneBitsByLane (mask);
#endif
}

// laneBits of a mask set in every lane.
template <typename M>
constexpr int kAllLanes = (1 << kLaneCount<M>) -1;

// Whether every lane of an integer vector is zero, in one test of the whole vector where it can.
inline KELVO_WIDE_TARGET bool noLaneSet (Int8 v)
{
#if KELVO_SIMD_X86
    return _mm256_testz_si256 ((__m256i) v, (__m256i) v) != 0;
#else
    std::int32_t any = 0;
    for (int k = 0; k < 8; ++k)
        any |= v[k];
    return any == 0;
#endif
}

// Each double rounded to float precision and widened back. Spelt out for four lanes: GCC otherwise
// widens the four floats back in two halves through memory.
[[gnu::always_inline]] inline Double2 roundToFloat (Double2 v)
{
    return __builtin_convertvector(__builtin_convertvector(v, Float2), Double2);
}

inline KELVO_WIDE_TARGET Double4 roundToFloat (Double4 v)
{
#if KELVO_SIMD_X86
    return (Double4) _mm256_cvtps_pd (_mm256_cvtpd_ps ((__m256d) v));
#else
    return __builtin_convertvector(__builtin_convertvector(v, Float4), Double4);
#endif
}

// Rounded toward minus infinity by the processor's own instruction, raising no inexact flag: AVX's
// round written out, because it is inlined through helpers that are not AVX2 functions of their
// own. Only wide code (run where the instruction set is AVX2) may call these.
[[gnu::always_inline]] inline double floorWide (double x)
{
#if KELVO_SIMD_X86
    double whole;
    asm("vroundsd $9, %1, %1, %0" : "=x"(whole) : "x"(x));
    return whole;
#else
    return __builtin_floor (x);
#endif
}

template <typename V>
[[gnu::always_inline]] inline V floorWide (const V& x)
{
#if KELVO_SIMD_X86
    V whole;
    asm("vroundpd $9, %1, %0" : "=x"(whole) : "x"(x));
    return whole;
#else
    V whole;
    for (int k = 0; k < kLaneCount<V>; ++k)
        whole[k] = __builtin_floor (x[k]);
    return whole;
#endif
}
} // namespace simd
#pragma GCC diagnostic pop
