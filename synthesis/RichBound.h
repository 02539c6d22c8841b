#pragma once
#include "synthesis/RichModes.h"
#include "synthesis/RichNoise.h"

#include <cstddef>
#include <vector>

namespace drum::rich
{
// One falling envelope in a bound: `level` x exp(-((t - start) / tau)^power) from `start` on.
struct Fall
{
    double level = 0.0;
    double start = 0.0;
    double tau = 1.0;
    double power = 1.0;
};

// A sum of falls bounding the size of a signal from some time on, both sample by sample and in energy.
class FallSum
{
public:
    void add (double level, double start, double tau, double power = 1.0);

    // The largest size any sample from time t on can take: infinity before every fall has started.
    double at (double t) const noexcept;

    // The root of the energy (sum of squares) of the samples from `next` up to (not including) `end`:
    // each fall's own, added, which bounds the sum's.
    double energyRoot (size_t next, size_t end) const noexcept;

private:
    std::vector<Fall> falls;
};

// What bounds one channel of the rich model's dry sound (modes, metal and noise voice, before the room):
// from time t on no sample exceeds steady.at (t) + rattle (t) x rattled.at (t), where the noise voice's
// part is scaled by the rattle of mode 1, which never exceeds its own bound at t from then on.
struct DryBound
{
    FallSum steady, rattled;
    double rattleLevel = 0.0; // the rattle is 1 + at most this x mode 1's fall
    double rattleTau = 1.0;

    double rattle (double t) const noexcept;
    double at (double t) const noexcept;
    double energyRoot (size_t next, size_t end) const noexcept;
};

// The bounds of the two channels of the rich model, from their burst starts and the largest noise
// sample each chain takes. Every filter the noise passes starts at rest and takes bounded noise for the
// whole render, so each gives out at most its gain times what comes in.
void dryBounds (const ModeBank& modes, const NoiseChain& chain, const NoiseSettings& noise,
                const BurstSchedule& schedule, double leftNoisePeak, double rightNoisePeak, DryBound& left,
                DryBound& right);
} // namespace drum::rich
