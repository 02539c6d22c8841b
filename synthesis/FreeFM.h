#pragma once
#include "synthesis/DrumSound.h"

#include <random>

namespace drum
{
// A random fm recipe made from nothing but the generator: one of five families (Donk, Pluck, Metal,
// Zap, Noisy), tonal or atonal operator ratios, values drawn by the family's rules and then by rules
// all families share, named "Syn FM <family>[ Atonal] <1000..9999>". Renders and measures nothing.
// Advances `rng`; the same generator state always yields the same sound.
Sound generateFMFree (std::mt19937& rng);
} // namespace drum
