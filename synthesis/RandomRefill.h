#pragma once
#include <array>
#include <cstdint>

namespace drum::blocks
{
// The 624-word state of the drum models' Mersenne Twister.
using TwisterWords = std::array<uint32_t, 624>;

// One refill of the generator: twists `state` in place to the next 624 words and writes their
// tempered outputs to `out`, the standard MT19937 steps.
void refillTwister (TwisterWords& state, TwisterWords& out) noexcept;

// The same eight words at a time (AVX2), for processors with it: the same words to the bit.
void refillTwisterWide (TwisterWords& state, TwisterWords& out) noexcept;
} // namespace drum::blocks
