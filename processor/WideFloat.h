#pragma once
#include <cstdint>
#include <cstring>
#include <climits>
#include <cmath>
#include "processor/VectorMath.h"

// Eight floats side by side, for functions compiled for AVX2 (target ("avx2")) and called only
// when the processor has it. Every operation here is the one vec:: does on four floats, lane by
// lane in the same order (abs, copySign, exp and tanh are vec::'s own lane-wise forms), so a value
// gives the same bits in either width. No fused multiply-add: contraction stays off for the whole
// build.
#define KELVO_WIDE inline __attribute__ ((always_inline, target ("avx2")))

// vec::'s lane-wise templates are instantiated here for eight lanes without the AVX2 target of
// their own, which GCC warns about at the end of the file; they are always inlined into the AVX2
// callers, so no wide vector is ever passed or returned across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace wide
{
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = std::int32_t __attribute__ ((vector_size (32)));

KELVO_WIDE Float8 load (const float* p) { return vec::loadLanes<Float8> (p); }
KELVO_WIDE void store (float* p, Float8 v) { vec::storeLanes (p, v); }
KELVO_WIDE Float8 splat (float x) { return vec::fillLanes<Float8> (x); }

KELVO_WIDE Float8 abs (Float8 x) { return vec::absLanes (x); }
KELVO_WIDE Float8 copySign (Float8 magnitude, Float8 sign) { return vec::copySignLanes (magnitude, sign); }
KELVO_WIDE Float8 exp (Float8 x) { return vec::expLanes (x); }
KELVO_WIDE Float8 tanh (Float8 x) { return vec::tanhLanes (x); }
} // namespace wide
