#pragma once
#include "processor/EqCascade.h"
#include <array>

namespace eqcascade
{
// The cascades of EqCascade.h laid out as in cascadeIndex, for processors with AVX2 only (asked
// once when the stage is prepared). Neighbouring sections of a cascade tick as one: the pair's
// four channels (first left, first right, second left, second right) share a 256-bit vector, each
// lane doing its own section's arithmetic in the same order, so the bits are the same.
extern const std::array<Cascade, kNumCascades> kWideCascades;
} // namespace eqcascade
