#include "synthesis/RichBound.h"

#include "synthesis/AudibleEnd.h"
#include "synthesis/FilterBound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace drum::rich
{
namespace
{
using blocks::decayBound;
using blocks::impulseSum;
using blocks::kRoundingRoom;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The root of the energy of one fall over `count` samples from time t on. No sample exceeds the first,
// so the count alone bounds it; a fall whose exponent is convex (power 1 and up) also stays under its
// tangent exponential at t, whose squares sum as a geometric series.
double fallEnergyRoot (const Fall& f, double t, size_t count) noexcept
{
    const double first = decayBound (t, f.start, f.tau, f.power);
    if (! std::isfinite (first))
        return kUnbounded;
    double root = first * std::sqrt (static_cast<double> (count));
    const double x = (t - f.start) / f.tau;
    if (f.power == 1.0 || (f.power > 1.0 && x > 0.0))
    {
        const double perSample = f.power * std::pow (x, f.power - 1.0) / (f.tau * blocks::kRate);
        const double share = -std::expm1 (-2.0 * perSample); // 1 - the squared ratio of one sample to the last
        if (share > 0.0)
            root = std::min (root, first / std::sqrt (share));
    }
    return kRoundingRoom * root;
}
} // namespace

void FallSum::add (double level, double start, double tau, double power)
{
    if (level != 0.0)
        falls.push_back ({ std::abs (level), start, tau, power });
}

double FallSum::at (double t) const noexcept
{
    double sum = 0.0;
    for (const auto& f : falls)
        sum += f.level * decayBound (t, f.start, f.tau, f.power);
    return kRoundingRoom * sum;
}

double FallSum::energyRoot (size_t next, size_t end) const noexcept
{
    if (next >= end)
        return 0.0;
    const double t = static_cast<double> (next) / blocks::kRate;
    double sum = 0.0;
    for (const auto& f : falls)
        sum += f.level * fallEnergyRoot (f, t, end - next);
    return kRoundingRoom * sum;
}

double DryBound::rattle (double t) const noexcept
{
    return rattleLevel > 0.0 ? 1.0 + rattleLevel * decayBound (t, 0.0, rattleTau) : 1.0;
}

double DryBound::at (double t) const noexcept { return kRoundingRoom * (steady.at (t) + rattle (t) * rattled.at (t)); }

double DryBound::energyRoot (size_t next, size_t end) const noexcept
{
    const double t = static_cast<double> (next) / blocks::kRate;
    return kRoundingRoom * (steady.energyRoot (next, end) + rattle (t) * rattled.energyRoot (next, end));
}

namespace
{
// The gains of the filters a channel's sound passes, worked out once for both channels.
struct Gains
{
    std::array<double, 6> modes {};
    double click = 0.0, shaped = 0.0, tail = 0.0;
};

// Two filters in a row: the product of their gains, the sum taken once when they are alike.
double pairGain (const Biquad& first, const Biquad& second) noexcept
{
    const double gain = impulseSum (first);
    const bool alike = first.b0 == second.b0 && first.b1 == second.b1 && first.b2 == second.b2 &&
                       first.a1 == second.a1 && first.a2 == second.a2;
    return gain * (alike ? gain : impulseSum (second));
}

Gains gainsOf (const ModeBank& modes, const NoiseChain& chain, const NoiseSettings& noise)
{
    Gains g;
    for (int k = 0; k < 6; ++k)
    {
        const auto& m = modes.mode (k);
        if (m.level > 0.0 && modes.noisyModes() && m.noiseBlend > 0.0)
            g.modes[static_cast<size_t> (k)] = impulseSum (m.band);
    }
    if (noise.attack != 0.0)
        g.click = impulseSum (chain.attackBand);
    if (noise.noise == 0.0)
        return g;
    // The band of two high-passes and two low-passes (each pair alike) plus the sounding peaks.
    g.shaped = pairGain (chain.highPass1, chain.highPass2) * pairGain (chain.lowPass1, chain.lowPass2);
    for (size_t k = 0; k < 4; ++k)
        if (noise.peakGain[k] > 0.0)
            g.shaped += noise.peakGain[k] * impulseSum (chain.peaks[k]);
    if (noise.tailOn)
        g.tail = pairGain (chain.tail1, chain.tail2);
    return g;
}

DryBound channelBound (const ModeBank& modes, const NoiseSettings& noise, const BurstSchedule& schedule,
                       const Gains& gains, const std::array<double, 6>& starts, double noisePeak)
{
    DryBound bound;

    // The modes: each sine stays within +-1 and each mode's band, fed noise within +-1, within its gain;
    // the fade-in stays within 1 and the gate, blending between 1 and a burst envelope kept to 0..1,
    // within 1 or its own complement.
    const double gate = modes.gateAmount();
    const double gateBound = gate > 0.0 ? std::max (1.0, std::abs (1.0 - gate)) : 1.0;
    const double modeScale = gateBound / std::max (1.0, modes.levelSum());
    for (int k = 0; k < 6; ++k)
    {
        const auto& m = modes.mode (k);
        if (! (m.level > 0.0))
            continue;
        double size = 1.0;
        if (modes.noisyModes() && m.noiseBlend > 0.0)
            size = std::abs (1.0 - m.noiseBlend) +
                   std::abs (m.noiseBlend * m.noiseGain) * gains.modes[static_cast<size_t> (k)];
        bound.steady.add (m.level * size * modeScale, 0.0, m.tau);
    }
    // The metal's six squares average to at most 1 in size.
    if (modes.metalLevel() > 0.0)
        bound.steady.add (modes.metalLevel(), 0.0, modes.metalTau());

    // The click.
    if (noise.attack != 0.0)
        bound.steady.add (2.0 * noise.attack * noisePeak * gains.click, 0.0, noise.attackTau);

    if (noise.noise == 0.0)
        return bound;

    const double shaped = std::abs (noise.noise) * noisePeak * gains.shaped;
    const auto last = static_cast<size_t> (schedule.count - 1);
    for (size_t k = 0; k < last; ++k)
        bound.rattled.add (shaped * schedule.levels[k], starts[k], noise.burstTau);
    if (noise.tailOn)
    {
        // The shaped noise takes the early bursts and the tail; the body reaches it only as the rounding
        // left when it is taken back out of the whole envelope. The tail low-passes take the body.
        bound.rattled.add (shaped, schedule.lastLeft(), noise.burstTau);
        bound.rattled.add (shaped * (4.0 * DBL_EPSILON + gains.tail * std::abs (noise.tailLevel)), starts[last],
                           noise.body.tau, noise.body.power);
    }
    else
    {
        bound.rattled.add (shaped, starts[last], noise.body.tau, noise.body.power);
    }

    const auto& first = modes.mode (0);
    if (modes.rattleLevel() > 0.0 && first.level > 0.0)
    {
        bound.rattleLevel = modes.rattleLevel();
        bound.rattleTau = first.tau;
    }
    return bound;
}
} // namespace

void dryBounds (const ModeBank& modes, const NoiseChain& chain, const NoiseSettings& noise,
                const BurstSchedule& schedule, double leftNoisePeak, double rightNoisePeak, DryBound& left,
                DryBound& right)
{
    const auto gains = gainsOf (modes, chain, noise);
    left = channelBound (modes, noise, schedule, gains, schedule.left, leftNoisePeak);
    right = channelBound (modes, noise, schedule, gains, schedule.right, rightNoisePeak);
}
} // namespace drum::rich
