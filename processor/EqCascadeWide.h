#pragma once
#include "processor/EqCascade.h"
#include <array>

namespace eqcascade
{
// The cascades of EqCascade.h laid out as in cascadeIndex, two sections a vector, for an instruction
// set of AVX2 only (chosen when the stage is prepared): the pair's four channels (first left, first
// right, second left, second right) share a 256-bit vector.
extern const std::array<Cascade, kNumCascades> kWideCascades;
} // namespace eqcascade
