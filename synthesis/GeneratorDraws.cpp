/*
 * Turns raw generator outputs into log-spaced, whole and normal draws, redrawing those that miss,
 * so the outputs consumed vary between calls.
 */
#include "synthesis/GeneratorDraws.h"

#include <cmath>

namespace drum
{
double GeneratorDraws::logUniform (double a, double b) noexcept { return a * std::pow (b / a, unit()); }

int GeneratorDraws::integer (int a, int b) noexcept
{
    const auto count = static_cast<uint32_t> (static_cast<int64_t> (b) - a + 1);
    if (count <= 1)
        return a;

    int bits = 0;
    while (bits < 32 && (uint64_t { 1 } << bits) < count)
        ++bits;
    // For 0 to 8999 the count is 9000, bits is 14 and the mask 16383; masked values from 9000 up
    // are redrawn, not folded back, which keeps the draw even.
    const uint32_t mask = bits >= 32 ? 0xffffffffu : static_cast<uint32_t> ((uint64_t { 1 } << bits) - 1);

    uint32_t value = static_cast<uint32_t> (rng()) & mask;
    while (value >= count)
        value = static_cast<uint32_t> (rng()) & mask;
    return static_cast<int> (static_cast<int64_t> (a) + value);
}

double GeneratorDraws::normal() noexcept
{
    if (hasKeptNormal)
    {
        hasKeptNormal = false;
        return keptNormal;
    }

    double x, y, s;
    do
    {
        x = 2.0 * unit() - 1.0;
        y = 2.0 * unit() - 1.0;
        // Zero is redrawn too, since the logarithm and division below need s above 0.
        s = x * x + y * y;
    } while (s > 1.0 || s == 0.0);

    const double f = std::sqrt (-2.0 * std::log (s) / s);
    keptNormal = y * f;
    hasKeptNormal = true;
    return x * f;
}
} // namespace drum
