#pragma once
#include <cstdint>
#include <cstring>

namespace kelvotest
{
// The bit pattern of a double, for tests that hold two computations to the same bits (NaN and -0 included).
inline uint64_t bitsOf (double x)
{
    uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}
} // namespace kelvotest
