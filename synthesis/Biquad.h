#pragma once
#include "synthesis/BiquadSection.h"

namespace drum
{
// The second-order filter of every drum renderer, the FM voice and the sound measurement: one section
// on its own, with the designs the models use. A default filter passes its input through.
struct Biquad : BiquadSection<double>
{
    // A low-pass at `cutoff` Hz with Q 0.7071 at the fixed drum rate of 48 kHz. The last two arguments
    // are accepted for symmetry with the other designs and ignored. States are left alone.
    void lowPass (double cutoff, double unusedQ = 0.7071, double unusedRate = 48000.0) noexcept;
};

// The divisor 2 x Q of a Butterworth section, Q 0.7071: the flattest pass band.
constexpr double kButterworthDivisor = 1.4142;

enum class BiquadShape
{
    lowPass,
    highPass,
    bandPass // peak gain 1 at the centre
};

// Sets the coefficients of `filter` to a cookbook design at `rate` Hz: frequency in Hz and divisor
// 2 x Q. No limits are applied here; callers keep the frequency where they need it. States stay as they were.
void designBiquad (BiquadSection<double>& filter, BiquadShape shape, double frequency, double divisor,
                   double rate) noexcept;
} // namespace drum
