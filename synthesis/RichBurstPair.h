#pragma once
#include "synthesis/DrumMathLanes.h"
#include "synthesis/RichNoise.h"

#include <array>
#include <cstddef>

namespace drum::rich
{
// The burst envelopes of both channels of a stereo sound, stepped together: lane 0 the left schedule,
// lane 1 the right. Each lane takes the operations of BurstEnvelope::at (its decays and its body's
// blocks::ShapedWalk) in the same order, so each channel gets the same bits it would get alone; the
// two channels' walks share their products wherever both walk.
class BurstEnvelopePair
{
public:
    BurstEnvelopePair (const BurstSchedule& schedule, const NoiseSettings& settings);

    // Both envelopes at sample n (t = n / 48000), for n = 0, 1, 2, ...
    void at (size_t n, double t, BurstEnvelope::Value& left, BurstEnvelope::Value& right) noexcept;

    // Both envelopes at samples first, first + 1, ..., first + samples - 1 (t[i] their times), the
    // bits at() gives them one at a time: a burst that has come in on both lanes steps through the
    // block without at()'s checks for each sample.
    void block (size_t first, size_t samples, const double* t, BurstEnvelope::Value* left,
                BurstEnvelope::Value* right) noexcept;

private:
    using Double2 = math::Double2;

    // One early burst's decay on both lanes, as blocks::Decay walks it.
    struct Burst
    {
        double start[2] {};
        size_t following[2] {};
        Double2 value {};
        double level = 1.0;
    };

    // The body's shaped decay on both lanes, as blocks::ShapedWalk walks it.
    struct Body
    {
        double start[2] {};
        size_t following[2] {};
        bool silent[2] {};
        Double2 x {}, u {}, value {};
    };

    // One early burst's term of the sum at sample n, 0 on a lane it has not started on.
    Double2 burstTerm (Burst& b, size_t n, double t, bool anchor) noexcept;
    // The body's share of both envelopes at sample n, into their `body`.
    void bodyAt (size_t n, double t, bool anchor, BurstEnvelope::Value& left, BurstEnvelope::Value& right) noexcept;
    void walkLane (size_t lane, bool walk, double y) noexcept;

    std::array<Burst, 6> bursts;
    Body body;
    int count = 1;
    double burstTau = 0.0001, burstStep = 1.0;
    double power = 1.0, bodyTau = 1.0;
};
} // namespace drum::rich
