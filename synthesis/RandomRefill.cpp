#include "synthesis/RandomRefill.h"
#include "platform/simd/Lanes.h"

#include <cstddef>
#include <cstring>

// The word steps are written once for a single word and for eight; the eight-word form is only ever
// inlined into the AVX2 refill, so how a 32-byte vector would be passed between functions never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace drum::blocks
{
namespace
{
// The standard MT19937 constants.
constexpr size_t kWords = 624;
constexpr size_t kShift = 397;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7fffffffu;
constexpr uint32_t kTwistMatrix = 0x9908b0dfu;
constexpr uint32_t kTemperB = 0x9d2c5680u;
constexpr uint32_t kTemperC = 0xefc60000u;

template <typename Word>
__attribute__ ((always_inline)) inline Word twist (Word high, Word low, Word far) noexcept
{
    const Word y = (high & kUpperBit) | (low & kLowerBits);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kTwistMatrix);
}

template <typename Word>
__attribute__ ((always_inline)) inline Word temper (Word y) noexcept
{
    y ^= y >> 11;
    y ^= (y << 7) & kTemperB;
    y ^= (y << 15) & kTemperC;
    y ^= y >> 18;
    return y;
}

using simd::Words8;
} // namespace

void refillTwister (TwisterWords& state, TwisterWords& out) noexcept
{
    // Word i takes word i + 397 of the old state until that runs off the end, then the new word i - 227;
    // both loops only look back or far ahead, so they vectorise. The compiler runs a loop several words
    // wide only when its count is a whole number of vectors: the first one's last three words go alone.
    auto& s = state;
    constexpr size_t kWholeVectors = (kWords - kShift) / 8 * 8;
    for (size_t i = 0; i < kWholeVectors; ++i)
        s[i] = twist (s[i], s[i + 1], s[i + kShift]);
    for (size_t i = kWholeVectors; i < kWords - kShift; ++i)
        s[i] = twist (s[i], s[i + 1], s[i + kShift]);
    for (size_t i = kWords - kShift; i < kWords - 1; ++i)
        s[i] = twist (s[i], s[i + 1], s[i + kShift - kWords]);
    s[kWords - 1] = twist (s[kWords - 1], s[0], s[kShift - 1]);

    for (size_t i = 0; i < kWords; ++i)
        out[i] = temper (s[i]);
}

KELVO_WIDE_TARGET void refillTwisterWide (TwisterWords& state, TwisterWords& out) noexcept
{
    // Eight words read before any is written: a vector reaches back no further than 227 words, and
    // ahead only to words no earlier vector wrote.
    uint32_t* const s = state.data();
    size_t i = 0;
    for (; i + 8 <= kWords - kShift; i += 8)
        simd::store (s + i, twist (simd::load<Words8> (s + i), simd::load<Words8> (s + i + 1),
                                   simd::load<Words8> (s + i + kShift)));
    for (; i < kWords - kShift; ++i)
        s[i] = twist (s[i], s[i + 1], s[i + kShift]);
    for (; i + 8 <= kWords - 1; i += 8)
        simd::store (s + i, twist (simd::load<Words8> (s + i), simd::load<Words8> (s + i + 1),
                                   simd::load<Words8> (s + i + kShift - kWords)));
    for (; i < kWords - 1; ++i)
        s[i] = twist (s[i], s[i + 1], s[i + kShift - kWords]);
    s[kWords - 1] = twist (s[kWords - 1], s[0], s[kShift - 1]);

    for (size_t j = 0; j < kWords; j += 8)
        simd::store (out.data() + j, temper (simd::load<Words8> (s + j)));
}
} // namespace drum::blocks
