#pragma once

namespace drum
{
// The second-order filter of every drum renderer, the FM voice and the sound measurement: coefficients
// already divided by a0, stepped in transposed direct form II. A default filter passes its input through.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // A low-pass at `cutoff` Hz with Q 0.7071 at the fixed drum rate of 48 kHz. The last two arguments
    // are accepted for symmetry with the other designs and ignored. States are left alone.
    void lowPass (double cutoff, double unusedQ = 0.7071, double unusedRate = 48000.0) noexcept;
};

enum class BiquadShape
{
    lowPass,
    highPass,
    bandPass // peak gain 1 at the centre
};

// Sets the coefficients of `filter` to a cookbook design at `rate` Hz: frequency in Hz and divisor
// 2 x Q. No limits are applied here; callers keep the frequency where they need it. States stay as they were.
void designBiquad (Biquad& filter, BiquadShape shape, double frequency, double divisor, double rate) noexcept;
} // namespace drum
