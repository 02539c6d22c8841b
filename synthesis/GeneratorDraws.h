#pragma once
#include <cstdint>
#include <random>

namespace drum
{
// The random draws of the sound generator, all taken from one caller-owned 32-bit Mersenne Twister.
// Which raw outputs each draw consumes, and in which order, is part of the generated sound: the same
// generator state must always give the same recipe, so every draw is spelt out here rather than left to
// the standard library's distributions, whose methods differ between implementations.
class GeneratorDraws
{
public:
    explicit GeneratorDraws (std::mt19937& generator) noexcept : rng (generator) {}

    // Uniform in [0, 1) from the next two outputs, the first as the low word.
    double unit() noexcept
    {
        const double low = static_cast<double> (rng());
        const double high = static_cast<double> (rng());
        const double u = (low + high * 4294967296.0) * 5.421010862427522170e-20; // 2^32, 2^-64

        // The sum is rounded to double precision and can reach 2^64; the draw stays below 1.
        return u < 1.0 ? u : 0.99999999999999989; // the largest double below 1
    }

    bool chance (double p) noexcept { return unit() < p; }

    double uniform (double a, double b) noexcept { return a + (b - a) * unit(); }

    double logUniform (double a, double b) noexcept;

    // A whole number from a to b inclusive by bit-mask rejection: the lowest bits of each output, drawn
    // again until they fall inside the range. A range of one value consumes nothing.
    int integer (int a, int b) noexcept;

    // A standard normal value by the polar method. Each pair of unit draws that lands inside the unit
    // circle yields two values: this call returns the first and the next call the second, without a
    // draw. One source serves one whole generation.
    double normal() noexcept;

private:
    std::mt19937& rng;
    double keptNormal = 0.0;
    bool hasKeptNormal = false;
};
} // namespace drum
