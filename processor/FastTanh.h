#pragma once
#include "platform/simd/LaneMath.h"

// tanh in single precision, as accurate as the library's (within two units in the last place)
// at a fraction of its cost: the odd series near 0, where it converges fast, and one exponential
// elsewhere. Non-finite input behaves as tanh does (NaN stays NaN, infinities give +-1). It gives
// exactly what the four-wide simd::tanh gives in each lane, so a loop may use either.
inline float fastTanh (float x) { return simd::tanh (x); }
